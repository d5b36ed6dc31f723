#pragma once

#include "link/link_operator.h"

#include <QElapsedTimer>
#include <QList>

#include <functional>

// Answers the link's questions from a script and records them with the time they were asked.
class ScriptedLinkOperator : public modlink::LinkOperator
{
public:
    enum class Question { RetryCommand, PortOpenFailed };
    struct Asked
    {
        Question question;
        int port = 0;
        qint64 atMs = 0; // since the operator was made
    };

    bool retryUnansweredCommand() override
    {
        asked.append({Question::RetryCommand, 0, clock.elapsed()});
        if (whileAsked)
            whileAsked();
        return retryAnswers.isEmpty() ? false : retryAnswers.takeFirst();
    }
    void portOpenFailed(std::uint8_t Com_Port) override
    {
        asked.append({Question::PortOpenFailed, Com_Port, clock.elapsed()});
    }

    QList<bool> retryAnswers; // true: Retry; when they run out: give up
    std::function<void()> whileAsked;
    QList<Asked> asked;
    QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};
