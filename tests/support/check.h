#pragma once

#include <QByteArray>

#include <initializer_list>
#include <utility>

// What a rig helper found: all as expected, or the first thing that was not. The helper verifies
// nothing itself; the test checks the result where it calls the helper, so that a failure stops
// the test there and names the line:
//
//     const Check idle = rig.idle();
//     QVERIFY2(idle, idle.why());
struct Check
{
    QByteArray failure; // empty: as expected

    explicit operator bool() const { return failure.isEmpty(); }
    const char *why() const { return failure.constData(); }
};

// The first of the conditions that does not hold, in their order, with its text.
inline Check firstFailure(std::initializer_list<std::pair<bool, const char *>> conditions)
{
    for (const auto &[holds, text] : conditions) {
        if (!holds)
            return {QByteArray(text)};
    }
    return {};
}
