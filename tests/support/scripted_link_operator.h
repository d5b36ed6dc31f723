#pragma once

#include <QElapsedTimer>
#include <QList>

#include <functional>

// Answers the question of an unanswered command from a script and records when it was asked (the
// window asks the operator, the command line answers from its retries).
class ScriptedLinkOperator
{
public:
    enum class Question { RetryCommand };
    struct Asked
    {
        Question question;
        int port = 0;
        qint64 atMs = 0; // since the operator was made
    };

    bool retryUnansweredCommand()
    {
        asked.append({Question::RetryCommand, 0, clock.elapsed()});
        if (whileAsked)
            whileAsked();
        return retryAnswers.isEmpty() ? false : retryAnswers.takeFirst();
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
