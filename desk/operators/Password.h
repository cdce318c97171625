#pragma once

#include <QString>

namespace desk {

// How much work each password hash costs. Operators' passwords are hashed with
// the interactive cost; tests and benchmarks that create many operators may
// switch to the minimum cost, which produces hashes in the same format.
enum class PasswordHashCost { Interactive, Minimum };

void setPasswordHashCost(PasswordHashCost cost);
PasswordHashCost passwordHashCost();

// The credential stored in `Operator.Pw`: a salted Argon2id hash string
// ("$argon2id$..."), salt and parameters included. Empty on failure (out of
// memory).
QString HashPassword(const QString& password);

// True when `stored` is in hashed form.
bool IsHashedPassword(const QString& stored);

// Checks a typed password against the stored credential. A hashed credential
// is verified by the hash function; anything else is a plain password kept by
// an older database and is compared as text. An empty typed password never
// matches: an operator row with an empty credential cannot be signed into.
// `needsRehash` (may be null) is set when the password matched but the stored
// form should be replaced by HashPassword(typed): plain text, or a hash made
// with another cost than the current one.
bool VerifyPassword(const QString& stored, const QString& typed, bool* needsRehash = nullptr);

} // namespace desk
