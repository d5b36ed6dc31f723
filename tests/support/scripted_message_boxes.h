#pragma once

#include "widgets/message_boxes.h"

#include <QElapsedTimer>
#include <QList>

#include <functional>

// Message boxes that a test answers from a script. Every box shown is recorded with the time it
// appeared; the answers are taken in order, and when they run out the box is answered with
// `fallback`. A hook can run code while the box is "open" (for example pump events for a while,
// as a modal box does).
class ScriptedMessageBoxes : public widgets::MessageBoxes
{
public:
    struct Shown
    {
        widgets::Message message;
        qint64 atMs = 0; // since the fixture was made
    };

    widgets::MessageAnswer show(const widgets::Message &message) override
    {
        shown.append({message, clock.elapsed()});
        if (whileOpen)
            whileOpen(message);
        if (!answers.isEmpty())
            return answers.takeFirst();
        return fallback;
    }

    QList<widgets::MessageAnswer> answers;
    widgets::MessageAnswer fallback = widgets::MessageAnswer::Cancel;
    std::function<void(const widgets::Message &)> whileOpen;
    QList<Shown> shown;
    QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};
