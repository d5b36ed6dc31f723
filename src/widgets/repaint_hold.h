#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class QWidget;

namespace widgets {

// Holds a window's repaints while a short burst of changes runs, so that the window paints once,
// with the burst's outcome, instead of once for each round of the event loop inside it. A poll
// cycle on a fast link is such a burst: the transmit lamp lights, the values come in, the receive
// lamp lights and both lamps go back to white within a millisecond or two, across three rounds
// of the loop (the reads wait inside the event pump).
//
// A repaint is held for at most `limit`, one frame of a 60 Hz screen by default: a state that
// lasts longer, such as the transmit lamp while a slow module answers, is painted when the limit
// is reached, as it was painted before; one that lasts less would not reliably reach the screen
// anyway. What the window looks like once the burst is over is the same either way.
class RepaintHold : public QObject
{
public:
    static constexpr std::chrono::milliseconds kOneFrame {16};

    explicit RepaintHold(QWidget &window, std::chrono::milliseconds limit = kOneFrame);

    // Holds the window's repaints for as long as it lasts; the held repaint is made when the
    // outermost scope ends. A request still on its way through the event queue then is served by
    // the event loop as usual, in its next round. Scopes nest (a tick that falls due inside a
    // cycle's wait).
    class Scope
    {
    public:
        explicit Scope(RepaintHold &hold);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        RepaintHold &hold_;
    };

    bool holding() const { return depth_ > 0; }
    // A new limit, for the bursts that start from now on.
    void setLimit(std::chrono::milliseconds limit) { limit_.setInterval(limit); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void release();
    void paintHeld();

    QWidget &window_;
    QTimer limit_;
    int depth_ = 0;
    bool requestHeld_ = false;
    bool painting_ = false; // the request made here passes the filter
};

} // namespace widgets
