// convsim's command line.
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

using namespace brindle;

namespace {

std::optional<SimOptions> parse(QStringList args, QString* message = nullptr, int* code = nullptr)
{
    args.prepend(QStringLiteral("convsim"));
    QString m;
    int c = -1;
    std::optional<SimOptions> o = ParseSimOptions(args, message ? message : &m, code ? code : &c);
    return o;
}

} // namespace

TEST(BrindleSimOptions, ManyConvertersCountOnSkippingNetworkAndBroadcastOctets)
{
    const std::optional<SimOptions> o
        = parse({ QStringLiteral("--address"), QStringLiteral("127.0.1.253"), QStringLiteral("--count"),
            QStringLiteral("4"), QStringLiteral("--alias"), QStringLiteral("楼%n"), QStringLiteral("--short"),
            QStringLiteral("--broadcast"), QStringLiteral("--transfer-fault"), QStringLiteral("close-early") });
    ASSERT_TRUE(o);
    ASSERT_EQ(o->converters.size(), 4);
    QStringList addresses;
    for (const ConverterSetup& s : o->converters)
        addresses.append(s.address.toString());
    EXPECT_EQ(addresses,
        QStringList({ QStringLiteral("127.0.1.253"), QStringLiteral("127.0.1.254"), QStringLiteral("127.0.2.1"),
            QStringLiteral("127.0.2.2") }));
    EXPECT_EQ(o->converters[2].alias, QStringLiteral("楼3"));
    EXPECT_EQ(o->converters[2].hostid, QStringLiteral("3"));
    EXPECT_NE(o->converters[0].mac, o->converters[1].mac);
    EXPECT_TRUE(o->converters[3].shortReply);
    EXPECT_TRUE(o->listenForBroadcasts);
    EXPECT_EQ(o->converters[0].transferFault, ConverterSetup::TransferFault::CloseEarly);
    EXPECT_EQ(o->converters[0].ports.commandPort, 34000);
}

TEST(BrindleSimOptions, HelpAndBadArguments)
{
    QString message;
    int code = -1;
    EXPECT_FALSE(parse({ QStringLiteral("--help") }, &message, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(message.contains(QStringLiteral("--transfer-fault")));
    for (const QStringList& bad : { QStringList { QStringLiteral("--mode"), QStringLiteral("loud") },
             QStringList { QStringLiteral("--address"), QStringLiteral("300.1.1.1") },
             QStringList { QStringLiteral("--command-port"), QStringLiteral("70000") },
             QStringList { QStringLiteral("--mac"), QStringLiteral("02:00:00:00:00:00") },
             QStringList { QStringLiteral("--nonsense") } }) {
        code = -1;
        EXPECT_FALSE(parse(bad, &message, &code)) << bad.join(u' ').toStdString();
        EXPECT_EQ(code, 2);
    }
}

TEST(BrindleSimOptions, TransferFaultsByName)
{
    using Fault = ConverterSetup::TransferFault;
    const std::pair<const char*, Fault> names[]
        = { { "close-after-end", Fault::CloseAfterEnd }, { "reset-midway", Fault::ResetMidway },
              { "never-read", Fault::NeverRead }, { "answer-twice", Fault::AnswerTwice } };
    for (const auto& [name, fault] : names) {
        const std::optional<SimOptions> o = parse({ QStringLiteral("--transfer-fault"), QString::fromLatin1(name) });
        ASSERT_TRUE(o) << name;
        EXPECT_EQ(o->converters.first().transferFault, fault) << name;
    }
}
