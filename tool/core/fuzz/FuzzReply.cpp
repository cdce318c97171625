// Any datagram as a discovery reply, an NDBG reply or a command reply.
#include "core/DevInfo.h"
#include "core/Fields.h"
#include "core/Seal.h"
#include "core/Transfer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // A rejected input only has to come back as an empty optional; the checks below apply to
    // accepted replies.
    if (const std::optional<brindle::DEVINFO> info = brindle::ParseDiscoveryReply(bytes)) {
        const QStringList texts = brindle::DeviceRowTexts(*info);
        if (texts.size() != 9)
            __builtin_trap();
        if (info->nickname.back() != '\0' || info->hostid.back() != '\0')
            __builtin_trap(); // every text field stays terminated
    }
    (void)brindle::ParseNdbg(bytes);
    (void)brindle::OpenSealedBlock(bytes, QByteArrayView("\0\0\0\0\0\0\0\0", 8));
    // Byte 1 is where a frame carries its type, so shorter inputs have none to try. Both transfer
    // kinds get the same byte because each has its own set of reply types.
    if (size >= 2) {
        (void)brindle::ReplyEvent(brindle::TransferKind::Firmware, data[1]);
        (void)brindle::ReplyEvent(brindle::TransferKind::Upload, data[1]);
    }
    (void)brindle::InetAddr(bytes);
    return 0;
}
