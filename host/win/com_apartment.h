#pragma once

// COM for the program's one thread, single-threaded as the shell's and the toolkit's objects
// (drag and drop, the clipboard, file dialogs) expect. Plain Win32.

namespace yarlo::win {

class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

    // False when the thread was already in a multi-threaded apartment (nothing to undo then).
    bool entered() const { return m_entered; }

private:
    bool m_entered;
};

} // namespace yarlo::win
