/*
 * Checks when StationRuntime offers a DeskContext: not after create() alone, only after a
 * successful startSession(), and no longer after shutdown(). Addresses are compared, not values,
 * so a context holding copies of the runtime's parts would fail.
 */
#include "station/tests/StationFixture.h"

#include "context/DeskContext.h"

#include "link/AckWait.h"

namespace desk::test {
namespace {

class DeskContextTest : public StationFixture { };

TEST_F(DeskContextTest, BuiltOnceAfterSignInOnTheRuntimesOwnPiecesAndGoneAtShutdown)
{
    StationSetup s = setup();
    s.options.defaultPassword = QStringLiteral("2468");
    StationRuntime runtime(s);
    ASSERT_TRUE(runtime.create());
    EXPECT_EQ(runtime.context(), nullptr) << "no window may work before sign-in";
    ASSERT_TRUE(runtime.startSession());

    const DeskContext* ctx = runtime.context();
    // Has to be an ASSERT, since the lines below dereference the pointer.
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(&ctx->data, runtime.dataModule());
    EXPECT_EQ(&ctx->link, runtime.link());
    EXPECT_EQ(&ctx->ackWait.link(), runtime.link()) << "the one wait listens on the station's link";
    EXPECT_EQ(&ctx->operationLog, runtime.operationLog());
    EXPECT_EQ(&ctx->debugLog, runtime.debugLog());
    EXPECT_EQ(&ctx->settings, &runtime.settings());
    EXPECT_EQ(ctx->signedIn.OptCode, QStringLiteral("0001"));
    EXPECT_EQ(ctx->options.defaultPassword, QStringLiteral("2468"));
    EXPECT_EQ(&ctx->prompt(), &m_prompt) << "the installed prompt, not a copy";
    EXPECT_EQ(&ctx->pacer(), &m_pacer);

    runtime.shutdown();
    // Asks the runtime again; ctx is not read after shutdown().
    EXPECT_EQ(runtime.context(), nullptr);
}

TEST_F(DeskContextTest, FailedSignInBuildsNoContext)
{
    // Set before startSession(), which does the sign-in; create() still succeeds, so the missing
    // context is due to the sign-in alone.
    m_signIn.signInOk = false;
    StationRuntime runtime(setup());
    ASSERT_TRUE(runtime.create());
    EXPECT_FALSE(runtime.startSession());
    EXPECT_EQ(runtime.context(), nullptr);
}

} // namespace
} // namespace desk::test
