/*
 * Checks the resource calls of the platform API against the blocks linked into the test program.
 * FindResourceA locates a block by module, id and type. LoadResource and LockResource turn the
 * found handle into a pointer to its bytes, and SizeofResource gives its length. The tests call
 * them in that order, and a null handle from a failed find is passed through the rest.
 * OverrideLinkedResource changes what later finds return; its test keeps to ids 8 and 9 so the
 * blocks the other tests read stay as linked.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "platform/api/linked_resources.h"
#include "platform/double/test_double.h"
#include "platform/win32.h"

namespace {

class Resources : public ::testing::Test {
protected:
    // Every test starts by installing a default script.
    void SetUp() override { testdouble::Install(testdouble::Script()); }
};

TEST_F(Resources, FindLoadLockAndSizeReachTheLinkedBytes) {
    // Id 106 under RT_RCDATA is the seven-byte linked block that begins with "RIX3" and ends with
    // the byte 3.
    const HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(106), RT_RCDATA);
    ASSERT_NE(found, nullptr);
    const HGLOBAL loaded = LoadResource(nullptr, found);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, found), 7u);
    EXPECT_EQ(std::memcmp(bytes, "RIX3", 4), 0);
    EXPECT_EQ(bytes[6], 3);
}

TEST_F(Resources, TheProgramsModuleHandleAndTheTextFormOfANameWorkToo) {
    const HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_NE(self, nullptr);
    // "#7" is the text form of id 7. With the handle GetModuleHandleA(nullptr) returns, it finds
    // the one-byte block holding 42.
    const HRSRC found = FindResourceA(self, "#7", RT_RCDATA);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(self, found), 1u);
    EXPECT_EQ(*static_cast<const unsigned char*>(LockResource(LoadResource(self, found))), 42);
}

TEST_F(Resources, MissingResourcesAndForeignModulesFindNothing) {
    // An arbitrary handle that no module call returned.
    const HMODULE foreign = reinterpret_cast<HMODULE>(0x1234);
    // In order: an id that is not linked, a linked id under type 3, a name string rather than an
    // id, and a module other than the program's.
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(105), RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(106), MAKEINTRESOURCEA(3)), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, "PICTURE", RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceA(foreign, MAKEINTRESOURCEA(106), RT_RCDATA), nullptr);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    // A failed lookup flows through the rest as null and zero.
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

// The native entry serves a picture file in place of the linked one. Type
// 10, identifiers 8 (linked) and 9 (not linked): the other tests never see
// them.
TEST_F(Resources, AnOverrideReplacesALinkedResourceOrAddsOne) {
    const unsigned char first[] = {5, 6, 7};
    const unsigned char second[] = {9};
    const unsigned char added[] = {3, 4};
    // The second override of id 8 replaces the first, so the find returns the single byte 9. It
    // returns neither 5, 6, 7 nor the linked 1, 2.
    OverrideLinkedResource(10, 8, first, sizeof first);
    OverrideLinkedResource(10, 8, second, sizeof second);
    OverrideLinkedResource(10, 9, added, sizeof added);

    const HRSRC replaced = FindResourceA(nullptr, MAKEINTRESOURCEA(8), RT_RCDATA);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, replaced), 1u);
    EXPECT_EQ(*static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, replaced))), 9);

    const HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(9), RT_RCDATA);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, found), 2u);
    const auto* bytes =
        static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, found)));
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 4);
    // The copy is served, not the caller's buffer; other names are untouched.
    EXPECT_NE(bytes, added);
    // Id 9 was only added under type 10, so type 3 still finds nothing. Id 106 keeps its seven
    // linked bytes.
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(9), MAKEINTRESOURCEA(3)), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, FindResourceA(nullptr, MAKEINTRESOURCEA(106), RT_RCDATA)),
              7u);
}

}  // namespace
