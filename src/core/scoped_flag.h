#pragma once

namespace core {

// A re-entrancy guard with a name: the flag is set for as long as the scope lasts and cleared
// when it ends, however it ends (a return, a failure thrown through it).
class ScopedFlag
{
public:
    explicit ScopedFlag(bool &flag) : flag_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = false; }
    ScopedFlag(const ScopedFlag &) = delete;
    ScopedFlag &operator=(const ScopedFlag &) = delete;

private:
    bool &flag_;
};

} // namespace core
