/*
 * Checks password hashing and verification without a database. HashPassword produces a salted
 * Argon2id text, and VerifyPassword compares a typed password with such a text or with an old
 * plain one, reporting through its last argument whether the stored value should be replaced by a
 * new hash. The hash cost is process-wide, so the fixture lowers it for each test and restores it
 * afterwards.
 */
#include "operators/Password.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace desk;

namespace {

class PasswordTest : public ::testing::Test {
protected:
    void SetUp() override { setPasswordHashCost(PasswordHashCost::Minimum); }
    void TearDown() override { setPasswordHashCost(PasswordHashCost::Interactive); }
};

TEST_F(PasswordTest, HashIsSaltedArgon2idThatVerifies)
{
    const QString a = HashPassword(QStringLiteral("6957"));
    const QString b = HashPassword(QStringLiteral("6957"));
    ASSERT_TRUE(a.startsWith(QStringLiteral("$argon2id$"))) << a.toStdString();
    EXPECT_NE(a, b); // a fresh salt each time
    EXPECT_TRUE(VerifyPassword(a, QStringLiteral("6957")));
    EXPECT_TRUE(VerifyPassword(b, QStringLiteral("6957")));
}

// One stored and typed pair with both expected results. A rehash is expected only together with a
// match, since only then is the right password known.
struct VerifyCase {
    const char* name;
    bool storedHashed; // stored is HashPassword(stored) instead of the text itself
    QString stored;
    QString typed;
    bool matches;
    bool rehash;
};
void PrintTo(const VerifyCase& c, std::ostream* os)
{
    *os << c.name;
}

class VerifyTable : public PasswordTest, public ::testing::WithParamInterface<VerifyCase> { };

TEST_P(VerifyTable, Verifies)
{
    const VerifyCase& c = GetParam();
    const QString stored = c.storedHashed ? HashPassword(c.stored) : c.stored;
    // Starts as the opposite of the expected value, so the check passes only if VerifyPassword
    // writes the flag, also when nothing matches.
    bool rehash = !c.rehash;
    EXPECT_EQ(VerifyPassword(stored, c.typed, &rehash), c.matches);
    EXPECT_EQ(rehash, c.rehash);
}

const QString kLong = QString(5000, QLatin1Char('x'));
// Mixes quotes, pattern characters, a backslash and Chinese, which must be encoded alike when
// hashing and when verifying.
const QString kHostile = QStringLiteral("a'b\"c%d_e;--\\密码");

// An empty typed password never matches, even against an empty stored one. A text that begins like
// a hash but is broken is not taken for a plain password, so typing that same text is refused too.
INSTANTIATE_TEST_SUITE_P(Passwords, VerifyTable,
    ::testing::Values(VerifyCase { "HashedRight", true, QStringLiteral("6957"), QStringLiteral("6957"), true, false },
        VerifyCase { "HashedWrong", true, QStringLiteral("6957"), QStringLiteral("6958"), false, false },
        VerifyCase { "HashedCaseMatters", true, QStringLiteral("abc"), QStringLiteral("ABC"), false, false },
        VerifyCase { "HashedEmptyTyped", true, QStringLiteral(""), QStringLiteral(""), false, false },
        VerifyCase { "HashedHostileText", true, kHostile, kHostile, true, false },
        VerifyCase { "HashedLongText", true, kLong, kLong, true, false },
        VerifyCase { "HashedLongTextOneOff", true, kLong, kLong.left(4999), false, false },
        VerifyCase { "PlainRight", false, QStringLiteral("6957"), QStringLiteral("6957"), true, true },
        VerifyCase { "PlainWrong", false, QStringLiteral("6957"), QStringLiteral("695"), false, false },
        VerifyCase { "PlainEmptyNeverMatches", false, QStringLiteral(""), QStringLiteral(""), false, false },
        VerifyCase { "PlainEmptyTypedAgainstText", false, QStringLiteral("6957"), QStringLiteral(""), false, false },
        VerifyCase {
            "CorruptHash", false, QStringLiteral("$argon2id$v=19$garbage"), QStringLiteral("x"), false, false },
        VerifyCase { "CorruptHashTypedAsText", false, QStringLiteral("$argon2id$v=19$garbage"),
            QStringLiteral("$argon2id$v=19$garbage"), false, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasswordTest, HashOfAnotherCostAsksForRehash)
{
    const QString cheap = HashPassword(QStringLiteral("6957"));
    // The hash text carries its own cost, so the cheap one still verifies after the switch. It no
    // longer meets the current setting, so a rehash is asked for.
    setPasswordHashCost(PasswordHashCost::Interactive);
    bool rehash = false;
    EXPECT_TRUE(VerifyPassword(cheap, QStringLiteral("6957"), &rehash));
    EXPECT_TRUE(rehash);
}

} // namespace
