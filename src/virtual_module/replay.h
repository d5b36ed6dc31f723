#pragma once

#include "core/frame_trace.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The replay of a wire trace: the module answers as the recorded one did.
namespace virtual_module {

// The recorded answers to each request of a trace. A request is a "TX" line; its answer is the
// "RX" line that follows it: the bytes that waited when the tool's wait ended (a bad reply sent
// as recorded) or none (the module was silent). A request with no "RX" line before the next
// request, or at the trace's end, had no answer either.
class ReplayScript
{
public:
    // From the records of core::readTrace().
    explicit ReplayScript(const QList<core::TraceRecord> &records);

    // The answer to the k-th coming of `request`: the k-th answer recorded for the same bytes,
    // and after the last one the last one again; nothing for a request never recorded.
    QByteArray answerTo(const QByteArray &request);
    // Whether the trace holds `request` at all (a request it does not hold gets no answer).
    bool holds(const QByteArray &request) const { return answers_.contains(request); }

    int requestCount() const { return int(answers_.size()); } // distinct requests
    int exchangeCount() const { return exchanges_; }

private:
    struct Answers
    {
        QList<QByteArray> replies;
        qsizetype next = 0;
    };
    QHash<QByteArray, Answers> answers_;
    int exchanges_ = 0;
};

} // namespace virtual_module
