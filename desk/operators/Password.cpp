/*
 * Hashes and checks operator passwords with libsodium's Argon2id string format. HashPassword
 * writes a self-describing string, IsHashedPassword recognises it by its prefix, and
 * VerifyPassword uses that test to choose between hash verification and text comparison. One
 * process-wide cost feeds both new hashes and the rehash decision.
 */
#include "Password.h"

#include <sodium.h>

#include <QByteArray>

#include <atomic>

namespace desk {

namespace {

std::atomic<PasswordHashCost> g_cost { PasswordHashCost::Interactive };

bool sodiumReady()
{
    // The static local runs sodium_init once, even with several threads calling; it returns 1 when
    // already initialised, so any non-negative value means ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

unsigned long long opsLimit()
{
    return g_cost == PasswordHashCost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
}

size_t memLimit()
{
    return g_cost == PasswordHashCost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
}

const QLatin1String kHashPrefix("$argon2id$");

} // namespace

void setPasswordHashCost(PasswordHashCost cost)
{
    g_cost = cost;
}

PasswordHashCost passwordHashCost()
{
    return g_cost;
}

QString HashPassword(const QString& password)
{
    if (!sodiumReady())
        return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), opsLimit(), memLimit())
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool IsHashedPassword(const QString& stored)
{
    return stored.startsWith(kHashPrefix);
}

bool VerifyPassword(const QString& stored, const QString& typed, bool* needsRehash)
{
    if (needsRehash)
        *needsRehash = false;
    if (typed.isEmpty())
        return false;
    if (!IsHashedPassword(stored)) {
        if (stored != typed)
            return false;
        if (needsRehash)
            *needsRehash = true;
        return true;
    }
    if (!sodiumReady())
        return false;
    const QByteArray hash = stored.toLatin1();
    // libsodium reads a terminated string of at most crypto_pwhash_STRBYTES bytes, terminator
    // included, so a stored value that long or longer is refused before the call.
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = typed.toUtf8();
    if (crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) != 0)
        return false;
    // The cost recorded inside the hash is compared with the current one: a Minimum hash verified
    // under Interactive asks for replacement.
    if (needsRehash)
        *needsRehash = crypto_pwhash_str_needs_rehash(hash.constData(), opsLimit(), memLimit()) != 0;
    return true;
}

} // namespace desk
