#pragma once

#include <QString>

#include <exception>

namespace core {

// A failure of the serial control, a conversion or checked arithmetic. Each operation has one
// handler that catches it and performs that operation's fixed recovery; the number tells the
// failures apart where that matters (8005: the port is already open).
class Failure : public std::exception
{
public:
    Failure(int number, QString text) : number_(number), text_(std::move(text)), utf8_(text_.toUtf8()) { }

    int number() const noexcept { return number_; }
    const QString &text() const noexcept { return text_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    int number_;
    QString text_;
    QByteArray utf8_;
};

// Numbers of the conversion and arithmetic failures.
inline constexpr int kOverflow = 6;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kTypeMismatch = 13;

} // namespace core
