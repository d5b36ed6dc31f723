/*
 * Turns a trace into a table from each request's bytes to the replies that followed it, kept in
 * recorded order. The constructor pairs each sent record with the taken record after it, and
 * answerTo walks each request's replies with its own cursor.
 */
#include "virtual_module/replay.h"

#include <algorithm>
#include <optional>

namespace virtual_module {

ReplayScript::ReplayScript(const QList<core::TraceRecord> &records)
{
    std::optional<QByteArray> request;
    const auto recordAnswer = [this, &request](const QByteArray &reply) {
        answers_[*request].replies.append(reply);
        ++exchanges_;
        request.reset();
    };
    for (const core::TraceRecord &record : records) {
        switch (record.direction) {
        case core::TraceDirection::Sent:
            // A second request before any taken bytes records an empty reply for the first.
            if (request)
                recordAnswer({});
            request = record.bytes;
            break;
        case core::TraceDirection::Taken:
            // Bytes taken with no request before them (after a failed write) answer nothing.
            if (request)
                recordAnswer(record.bytes);
            break;
        case core::TraceDirection::Event: break;
        }
    }
    // A request still pending at the trace's end also gets an empty reply.
    if (request)
        recordAnswer({});
}

QByteArray ReplayScript::answerTo(const QByteArray &request)
{
    const auto found = answers_.find(request);
    if (found == answers_.end())
        return {};
    Answers &answers = *found;
    // Each entry holds at least one reply, so the index is never negative; with two replies, calls
    // return reply 0, then 1, then 1 again.
    const QByteArray reply = answers.replies[std::min(answers.next, answers.replies.size() - 1)];
    if (answers.next < answers.replies.size())
        ++answers.next;
    return reply;
}

} // namespace virtual_module
