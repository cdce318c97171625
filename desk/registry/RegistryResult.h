#pragma once

#include <QString>

namespace desk {

enum class RegisterOutcome {
    Done,
    NothingToDo, // no record keyed: nothing written, nothing to say
    Refused, // a check refused the input: show `message` with an OK button
    DatabaseError, // already reported by the statement executor or in `message`
    Changed, // another station changed or removed the record since it was loaded: nothing written
};

// What a register operation did. The window decides what to show.
struct RegistryResult {
    RegisterOutcome outcome = RegisterOutcome::Done;
    QString message;
    bool ok() const { return outcome == RegisterOutcome::Done; }
};

} // namespace desk
