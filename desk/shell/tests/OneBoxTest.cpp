#include "shell/OneBox.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

using namespace desk;

namespace {

// A box whose event loop runs code while it is open, as a real one does.
class ReentrantPrompt final : public Prompt {
public:
    PromptAnswer ask(const PromptRequest& request) override
    {
        shown.append(request.text);
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (whileOpen)
            whileOpen();
        --depth;
        return PromptAnswer::Abort;
    }
    QStringList shown;
    int depth = 0;
    int maxDepth = 0;
    std::function<void()> whileOpen;
};

TEST(OneBoxAtATime, RequestsWhileTheBoxIsOpenAreCountedNotStacked)
{
    ReentrantPrompt boxes;
    installPrompt(&boxes);
    OneBoxAtATime guard;
    int nested = 0;
    boxes.whileOpen = [&] {
        // Each failure dispatched by the box's loop raises the warning again.
        for (; nested < 1000; ++nested)
            EXPECT_FALSE(guard.error(QStringLiteral("写读卡记录错误，操作终止")).has_value());
    };
    EXPECT_EQ(guard.error(QStringLiteral("写读卡记录错误，操作终止")), PromptAnswer::Abort);
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.maxDepth, 1);
    EXPECT_EQ(guard.suppressed(), 1000);
    EXPECT_FALSE(guard.isOpen());

    // Once closed, the next failure opens a box again.
    boxes.whileOpen = nullptr;
    EXPECT_TRUE(guard.warning(QStringLiteral("错误：网络连接失败，请稍候操作")).has_value());
    EXPECT_EQ(boxes.shown.size(), 2);
    installPrompt(nullptr);
}

} // namespace
