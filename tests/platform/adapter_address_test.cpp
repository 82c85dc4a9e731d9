/*
 * Checks AdapterAddress against a folder with one subfolder per interface, each holding ifindex,
 * type and address files. It counts only six-byte, non-loopback addresses, in ifindex order, and
 * returns them upper case without colons. An index out of range or a missing folder gives an empty
 * string.
 */
#include "platform/system.h"

#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

void addInterface(const testing::TempFolder& root, const std::string& name, int ifindex, int type,
                  const std::string& address)
{
    testing::writeFile(root / name / "ifindex", std::to_string(ifindex) + "\n");
    testing::writeFile(root / name / "type", std::to_string(type) + "\n");
    testing::writeFile(root / name / "address", address + "\n");
}

TEST(AdapterAddress, NonLoopbackSixByteInterfacesInIfindexOrder)
{
    testing::TempFolder net;
    addInterface(net, "lo", 1, 772, "00:00:00:00:00:00");
    addInterface(net, "zeth0", 2, 1, "00:e0:4c:68:12:ab");
    addInterface(net, "ib0", 3, 32, "80:00:00:48:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:bc:de");
    // Has the same type as lo, so it is skipped even though its address is not all zero.
    addInterface(net, "aloop", 4, 772, "02:00:00:00:00:01");
    addInterface(net, "tun0", 5, 65534, "");
    // Sorts before zeth0 by name but after it by ifindex, so the expected order shows that ifindex
    // decides.
    addInterface(net, "awlan1", 10, 1, "AA:bb:cc:dd:ee:0f");

    EXPECT_EQ(AdapterAddress(0, net.path()), "00E04C6812AB");
    EXPECT_EQ(AdapterAddress(1, net.path()), "AABBCCDDEE0F");
    EXPECT_EQ(AdapterAddress(2, net.path()), "");
    EXPECT_EQ(AdapterAddress(-1, net.path()), "");
    EXPECT_EQ(AdapterAddress(0, net / "missing"), "");
}

}  // namespace
}  // namespace platform
