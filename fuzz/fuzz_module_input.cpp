// Fuzzes everything that reads bytes from the module or a trace file, and the number rules that read the
// window's own texts back. The first input byte picks the reader, the rest is its input. Each
// reader checks its invariants and aborts when one breaks.

#include "core/decoding.h"
#include "core/failure.h"
#include "core/frame_trace.h"
#include "core/frames.h"
#include "core/numbers.h"
#include "virtual_module/replay.h"
#include "virtual_module/virtual_module.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void broken(const char *invariant)
{
    std::fprintf(stderr, "invariant broken: %s\n", invariant);
    std::abort();
}

void check(bool ok, const char *invariant)
{
    if (!ok)
        broken(invariant);
}

bool independentCrcMatches(const QByteArray &reply, int comCount)
{
    const std::uint16_t crc = virtual_module::modbusCrc(reply.left(comCount - 2));
    return std::uint8_t(reply[comCount - 2]) == (crc & 0xFF) && std::uint8_t(reply[comCount - 1]) == (crc >> 8);
}

// A read reply is accepted only when its CRC is right over exactly the expected length.
void fuzzReplyCheck(const QByteArray &bytes)
{
    for (int comCount : {int(core::kFirstBlockReplyLength), int(core::kSecondBlockReplyLength), int(bytes.size())}) {
        if (comCount < 3 || bytes.size() < comCount)
            continue;
        const bool accepted = core::replyCrcMatches(bytes, comCount);
        check(accepted == independentCrcMatches(bytes, comCount), "reply accepted iff its CRC is right");
    }
}

QByteArray replyOfLength(const QByteArray &bytes, int length)
{
    QByteArray reply = bytes.left(length);
    reply.append(QByteArray(length - reply.size(), '\0'));
    return reply;
}

bool near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// Any 47-byte reply decodes without failure, and each number shown reads back as its register.
void fuzzFirstBlock(const QByteArray &bytes)
{
    const QByteArray reply = replyOfLength(bytes, int(core::kFirstBlockReplyLength));
    core::DecodedFirstBlock block;
    try {
        block = core::decodeFirstBlock(reply);
    } catch (const core::Failure &) {
        broken("a 47-byte reply always decodes");
    }
    auto raw = [&](int reg) { return core::registerRaw(reply, reg, 0); };
    check(near(core::leadingNumber(block.dc), core::signedValue(raw(core::kDcRegister)) / 100, 0.0051),
        "DC text reads back");
    check(block.dc.indexOf(QLatin1Char('.')) == block.dc.size() - 3, "DC text has two decimals");
    check(block.vout.endsWith(QLatin1Char('V')) && block.iout.endsWith(QLatin1Char('A'))
            && block.pwmOut.endsWith(QLatin1Char('%')),
        "output texts carry their units");
    check(near(core::leadingNumber(block.vout), core::signedValue(raw(core::kVoutRegister)) / 10, 0.051),
        "Vout text reads back");
    check(core::leadingNumber(block.mult) >= 0, "Mult is never negative");
    check(block.time.contains(QLatin1String("s(")) && block.time.endsWith(QLatin1String("s)")), "Time text shape");
    check(block.version.startsWith(QLatin1Char('V')), "version text shape");
    check(
        block.limit.contains(QLatin1String(")V-(")) && block.limit.endsWith(QLatin1String(")V)")), "Limit text shape");
    const auto low = std::uint8_t(reply[44]);
    check(block.inputs[0] == bool(low & 0x10) && block.inputs[1] == bool(low & 0x08)
            && block.inputs[2] == bool(low & 0x04) && block.inputs[3] == bool(low & 0x02),
        "input states follow their bits");
    const core::DecodedNumbers numbers = core::decodeNumbers(reply);
    check(numbers.limit_low_v >= -10 && numbers.limit_high_v <= 10, "the Limit band stays within -10 V and 10 V");
    check(numbers.vout_v == core::signedValue(raw(core::kVoutRegister)) / 10, "vout_v is register 0");
}

// Register 27 is taken only when it fits a signed 16-bit integer.
void fuzzCalFactor(const QByteArray &bytes)
{
    const QByteArray reply = replyOfLength(bytes, int(core::kSecondBlockReplyLength));
    const int high = std::uint8_t(reply[15]), low = std::uint8_t(reply[16]);
    try {
        const std::int16_t factor = core::calFactorFromReply(reply);
        check(high < 128 && factor == high * 256 + low, "Cal_Factor is register 27");
    } catch (const core::Failure &failure) {
        check(high >= 128 && failure.number() == core::kOverflow, "only a high byte of 128 or more overflows");
    }
}

// The number rules on any text: a finite number or an overflow; what the window writes reads back.
void fuzzNumberRules(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    double lenient = 0;
    try {
        lenient = core::leadingNumber(text);
        check(std::isfinite(lenient), "the leading number is finite");
    } catch (const core::Failure &failure) {
        check(failure.number() == core::kOverflow, "the leading-number rule fails only by overflow");
        return;
    }
    try {
        const double strict = core::strictNumber(text);
        check(strict == lenient, "a strict number is its own leading number");
    } catch (const core::Failure &) { }
    const QString general = core::generalForm(lenient);
    const double back = core::leadingNumber(general);
    check(near(back, lenient, std::fabs(lenient) * 1e-14), "the general form reads back");
    if (std::fabs(lenient) < 1e12) {
        for (const char *pattern : {"0", "0.0", "0.00"}) {
            const QString shown = core::formatPattern(lenient, QString::fromLatin1(pattern));
            const int decimals = int(std::strlen(pattern)) - (pattern[1] ? 2 : 1);
            check(
                near(core::leadingNumber(shown), lenient, 0.5 * std::pow(10.0, -decimals) + std::fabs(lenient) * 1e-14),
                "a pattern rounds to its decimals");
        }
    }
}

// A trace from outside is read whole or refused with one error naming a line (an empty file has
// none to name, and says it is empty); a replay of what was read answers every request without
// failing.
void fuzzTraceReader(const QByteArray &bytes)
{
    const core::TraceReadResult trace = core::readTrace(bytes);
    if (!trace.ok()) {
        const bool named = trace.error.startsWith(QLatin1String("line "))
            || (bytes.isEmpty() && trace.error == QLatin1String("the file is empty: not a trace"));
        check(named && trace.records.isEmpty(), "an error names its line");
        return;
    }
    virtual_module::ReplayScript replay(trace.records);
    for (const core::TraceRecord &record : trace.records) {
        check(record.line >= 1, "a record knows its line");
        replay.answerTo(record.bytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 5) {
    case 0: fuzzReplyCheck(bytes); break;
    case 1: fuzzFirstBlock(bytes); break;
    case 2: fuzzCalFactor(bytes); break;
    case 3: fuzzNumberRules(bytes); break;
    case 4: fuzzTraceReader(bytes); break;
    }
    return 0;
}
