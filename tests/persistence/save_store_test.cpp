/*
 * Exercises the save store from the file bytes up to the held data object. A save is a pair of
 * files: a JSON version file that decides whether the data is read, upgraded or refused, and a
 * binary file holding the serialized object. The store tests plant such a pair in a temporary
 * folder, drop the held object so that the next Data() call must load, then compare the object and
 * the files. The remaining tests cover the parts on their own: field copying, version parsing, raw
 * file access, encryption, hashing and the key settings. Expected error texts are part of what is
 * pinned.
 */
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/storage/data_folder.h"
#include "engine/storage/temp_folder.h"
#include "persistence/aes_encrypt_tools.h"
#include "persistence/base64.h"
#include "persistence/dat_file_tools.h"
#include "persistence/md5_code.h"
#include "persistence/save_data_tool.h"
#include "persistence/save_data_upgrade.h"
#include "persistence/version_info.h"
#include "test_helpers.h"

namespace lumo {
namespace {
using lumo::test::ScopedEnv;

namespace fs = std::filesystem;
using storage_test::ReadAll;
using storage_test::TempFolder;
using storage_test::WriteRaw;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Runs f and returns the text of the exception it throws. E is named by the caller and F deduced;
// classes derived from E are caught too, while an unrelated exception escapes and fails the test.
// When nothing is thrown, the failure is recorded and an empty string returned, so the caller's
// own check still runs.
template <class E, class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

// Gives each test a data folder of its own. SaveDataTool keeps its object in static state, so it
// is dropped on both sides of a test; otherwise Data() could hand out the object of an earlier
// test instead of loading from this folder.
class SaveStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::DataFolder::SetOverride(tmp_.path());
        SaveDataTool::DataSetNull();
    }
    // Runs while tmp_ still exists, since members are destroyed only after TearDown; the override
    // is thus cleared before the folder it points to goes away.
    void TearDown() override {
        SaveDataTool::DataSetNull();
        engine::DataFolder::ClearOverride();
    }
    fs::path VersionFile() const { return tmp_ / "VERSION.DAT"; }
    fs::path SaveFile() const { return tmp_ / "SAVE_DATA.DAT"; }

    // Both files as an earlier run would have left them.
    void WriteFiles(int version, BaseSaveData& data) {
        // The version number is chosen independently of the object's class, which lets a test pair
        // version 9 or 11 with a SaveDataV10 object.
        WriteRaw(VersionFile(), "{\"Version\":" + std::to_string(version) + ",\"BuildTimeStamp\":1}");
        auto bytes = DatFileTools::Object2Bytes(data);
        WriteRaw(SaveFile(), std::string(bytes.begin(), bytes.end()));
    }

    TempFolder tmp_;
};

TEST_F(SaveStoreTest, FirstUseWritesBothFilesAtVersion10AndLaterUsesReadThemBack) {
    SaveDataV10* data = SaveDataTool::Data();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(fs::exists(SaveFile()));

    const std::string version = ReadAll(VersionFile());
    EXPECT_THAT(version, StartsWith("{\"Version\":10,\"BuildTimeStamp\":"));
    const VersionInfo info = VersionInfo::FromJson(version, "VERSION.DAT");
    // Allows for the seconds that may pass between writing the file and this check.
    EXPECT_LE(std::abs(info.BuildTimeStamp - Now()), 5);

    // A fresh save starts at local midnight of today.
    const std::int64_t now = Now();
    EXPECT_LE(data->LastLoginDayStamp, now);
    // 25 hours rather than 24, because the day on which clocks are set back is an hour longer:
    // just before its end, local midnight lies almost 25 hours behind.
    EXPECT_LT(now - data->LastLoginDayStamp, 25 * 3600);
    std::time_t t = static_cast<std::time_t>(data->LastLoginDayStamp);
    std::tm local{};
    localtime_r(&t, &local);
    // None of the three terms can be negative, so the sum is 0 only at exactly 00:00:00 local
    // time.
    EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 0);

    // Larger than 32 bits can hold (at most 4294967295), so a stamp narrowed on its way to the
    // file and back would not compare equal.
    data->LastLoginDayStamp = 1234567890123;
    SaveDataTool::Save();
    // Without this the next Data() would return the object still held, and the file would never be
    // read.
    SaveDataTool::DataSetNull();
    EXPECT_FALSE(SaveDataTool::HasInstance());
    ASSERT_NE(SaveDataTool::Data(), nullptr);
    EXPECT_EQ(SaveDataTool::Data()->LastLoginDayStamp, 1234567890123);
}

TEST_F(SaveStoreTest, EitherFileMissingStartsAfreshAndRewritesBoth) {
    for (const char* missing : {"VERSION.DAT", "SAVE_DATA.DAT"}) {
        SCOPED_TRACE(missing);
        SaveDataV10 old;
        // 42 seconds after the epoch can't be today's midnight, so finding it later would mean the
        // old save was used. With only VERSION.DAT gone, the save file still holds it and must be
        // ignored.
        old.LastLoginDayStamp = 42;
        WriteFiles(10, old);
        fs::remove(tmp_ / missing);
        // The second round needs this: the first one leaves an object held, and Data() would
        // return that without noticing the missing file.
        SaveDataTool::DataSetNull();

        ASSERT_NE(SaveDataTool::Data(), nullptr);
        EXPECT_NE(SaveDataTool::Data()->LastLoginDayStamp, 42);
        EXPECT_EQ(SaveDataTool::GetVersion(), SaveDataVersion::Version10);
        // Reading once more shows that the fresh object was also written out, not just held in
        // memory.
        auto reread = SaveDataTool::Read();
        EXPECT_EQ(dynamic_cast<SaveDataV10&>(*reread).LastLoginDayStamp, SaveDataTool::Data()->LastLoginDayStamp);
    }
}

TEST_F(SaveStoreTest, NewerVersionIsNeverDowngraded) {
    SaveDataV10 old;
    WriteFiles(11, old);
    // Taken before the refused load, to show that the load leaves the save bytes as they were.
    const std::string before = ReadAll(SaveFile());
    EXPECT_EQ(MessageOf<std::runtime_error>([] { SaveDataTool::Data(); }),
              "存档   targetVersion:  Version10 < curVersion:   Version11 无法进行存档降级！");
    EXPECT_FALSE(SaveDataTool::HasInstance());
    EXPECT_EQ(ReadAll(SaveFile()), before);
    EXPECT_THAT(ReadAll(VersionFile()), HasSubstr("\"Version\":11"));
}

TEST_F(SaveStoreTest, OlderVersionIsUpgradedAndWrittenBack) {
    SaveDataV10 old;
    old.LastLoginDayStamp = 42;
    // The object is already a SaveDataV10; only the 9 in the version file makes this an upgrade.
    // Loaded at version 10, the same bytes would give back 42.
    WriteFiles(9, old);

    SaveDataV10* data = SaveDataTool::Data();
    ASSERT_NE(data, nullptr);
    // SaveDataV10 takes nothing over and fills fresh defaults.
    EXPECT_EQ(data->LastLoginDayStamp, LocalDayStart(Now()));
    EXPECT_EQ(SaveDataTool::GetVersion(), SaveDataVersion::Version10);
    EXPECT_EQ(dynamic_cast<SaveDataV10&>(*SaveDataTool::Read()).LastLoginDayStamp, data->LastLoginDayStamp);
}

TEST_F(SaveStoreTest, UpgradeWalksEveryRegisteredVersionAfterTheFilesOwn) {
    // Starting after 9, the walk passes through version 10 and ends at 11, so the result is a
    // SaveDataV11 although a SaveDataV10 went in.
    auto from9 = SaveDataUpgrade(static_cast<SaveDataVersion>(9), SaveDataVersion::Version11,
                                 std::make_unique<SaveDataV10>()).Upgrade();
    EXPECT_NE(dynamic_cast<SaveDataV11*>(from9.get()), nullptr);

    // Equal start and target leave no step to take: the object handed in comes back with its 7,
    // not with fresh defaults.
    auto same = std::make_unique<SaveDataV10>();
    same->LastLoginDayStamp = 7;
    auto kept = SaveDataUpgrade(SaveDataVersion::Version10, SaveDataVersion::Version10, std::move(same)).Upgrade();
    EXPECT_EQ(dynamic_cast<SaveDataV10&>(*kept).LastLoginDayStamp, 7);

    EXPECT_EQ(MessageOf<std::runtime_error>([] {
                  // Upgrade is not called here, so the constructor itself must refuse a target
                  // version that has no class bound to it.
                  SaveDataUpgrade(SaveDataVersion::Version10, static_cast<SaveDataVersion>(12), nullptr);
              }),
              "存档 targetVersion:12无效！未在SaveDataConfig中绑定！");
}

TEST_F(SaveStoreTest, ObjectOfAnotherClassLoadsAsNone) {
    // SaveDataV11 is a known class, so decoding raises no error; it just isn't the class Data()
    // returns. The caller gets a null pointer, and with nothing held Write reports false.
    SaveDataV11 other;
    WriteFiles(10, other);
    EXPECT_EQ(SaveDataTool::Data(), nullptr);
    EXPECT_FALSE(SaveDataTool::Write());
}

TEST_F(SaveStoreTest, SaveRunsTheBeforeSaveHookFirst) {
    static int calls;
    // A static keeps its value when the test is repeated in one process, so it is reset here. It
    // is static because the hook is a plain function pointer (the unary + converts the lambda),
    // which allows no captures.
    calls = 0;
    framework::Callback stamp = +[] {
        ++calls;
        SaveDataTool::Data()->LastLoginDayStamp = 99;
    };
    // Nothing is held yet, so Write must report false and leave no file behind.
    EXPECT_FALSE(SaveDataTool::Write());
    EXPECT_FALSE(fs::exists(SaveFile()));

    SaveDataTool::Data();
    SaveDataTool::BeforeSaveEvent.Add(stamp);
    SaveDataTool::Save();
    // BeforeSaveEvent is static and outlives the test; a hook left in it would stamp 99 into the
    // saves of later tests.
    SaveDataTool::BeforeSaveEvent.Remove(stamp);
    EXPECT_EQ(calls, 1);
    // Finding 99 in the file proves the hook ran before the object was turned into bytes, not
    // after.
    EXPECT_EQ(dynamic_cast<SaveDataV10&>(*SaveDataTool::Read()).LastLoginDayStamp, 99);
}

TEST_F(SaveStoreTest, DamagedSaveFilesAreRefusedWithTheReason) {
    SaveDataV10 good;
    // All eight bytes differ, so a lost or swapped byte changes the value.
    good.LastLoginDayStamp = 0x0102030405060708;
    const std::vector<std::uint8_t> bytes = DatFileTools::Object2Bytes(good);
    ASSERT_EQ(dynamic_cast<SaveDataV10&>(*DatFileTools::Bytes2Object(bytes)).LastLoginDayStamp, good.LastLoginDayStamp);

    // Every shorter prefix is refused, from the empty file up; each is a copy of its own so a read
    // past its end is caught by the sanitizer build.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(DatFileTools::Bytes2Object(cut), SaveFormatError) << n << " bytes";
    }

    // Overwrites bytes in a copy without changing its length; at plus the size of with must stay
    // within the buffer.
    auto patched = [&](std::size_t at, std::vector<std::uint8_t> with) {
        auto b = bytes;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    // Toggles a single bit in a copy, the smallest damage a check has to notice.
    auto flipped = [&](std::size_t at) {
        auto b = bytes;
        b[at] ^= 0x10;
        return b;
    };
    auto extra = bytes;
    extra.push_back(0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // The offsets follow the header: magic at 0, a two-byte format version at 8, two bytes of
    // flags at 10, a four-byte payload length at 12, the checksum at 16 and the payload from 20.
    // Numbers are stored low byte first. The true length is size - 20, so size - 21 declares one
    // byte too few: a file of 80 bytes has a payload of 60 and the case writes 59. That single
    // byte is enough only while the payload stays under 256 bytes. A change to the header must be
    // followed here.
    const std::vector<Case> cases = {
        {"bad magic", flipped(0), "magic"},
        {"format version", patched(8, {2, 0}), "format version 2"},
        {"flags", patched(10, {1, 0}), "header flags"},
        {"huge length", patched(12, {0xFF, 0xFF, 0xFF, 0xFF}), "over the limit"},
        {"length off by one", patched(12, {static_cast<std::uint8_t>(bytes.size() - 21), 0, 0, 0}), "holds"},
        {"flipped payload byte", flipped(bytes.size() - 3), "checksum"},
        {"flipped checksum byte", flipped(16), "checksum"},
        {"trailing byte", extra, "holds"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(MessageOf<SaveFormatError>([&] { DatFileTools::Bytes2Object(c.bytes); }), HasSubstr(c.reason))
            << c.name;
    }

    // Through the store the message names the file.
    WriteRaw(VersionFile(), "{\"Version\":10,\"BuildTimeStamp\":1}");
    // 30 bytes keep the whole 20-byte header and 10 bytes of payload, so the header itself reads
    // well and the complaint is about the declared length.
    WriteRaw(SaveFile(), std::string(bytes.begin(), bytes.begin() + 30));
    EXPECT_THAT(MessageOf<SaveFormatError>([] { SaveDataTool::Data(); }),
                ::testing::AllOf(HasSubstr("SAVE_DATA.DAT"), HasSubstr("declares a payload")));
}

// A class the store has no binder for, and one holding a field under another type.
struct Unbound final : BaseSaveData {
    // Same name as the field of SaveDataV10 but 32 bits wide instead of 64; the field copying test
    // relies on this mismatch too.
    std::int32_t LastLoginDayStamp = 5;
    std::string_view ClassName() const override { return "Unbound"; }
    void VisitFields(SaveFieldVisitor& v) override { v.Field("LastLoginDayStamp", LastLoginDayStamp); }
};
// Goes by the class name of SaveDataV10, so it gets past the class lookup and fails only on a
// field's type. Extra is visited first, which makes the reader pass a string before it meets the
// int32.
struct Impostor final : BaseSaveData {
    std::int32_t LastLoginDayStamp = 5;
    std::string Extra = "kept apart";
    std::string_view ClassName() const override { return SaveDataV10::kClassName; }
    void VisitFields(SaveFieldVisitor& v) override {
        v.Field("Extra", Extra);
        v.Field("LastLoginDayStamp", LastLoginDayStamp);
    }
};

TEST_F(SaveStoreTest, ClassesAndFieldTypesMustMatchTheBoundClass) {
    Unbound unbound;
    EXPECT_THAT(MessageOf<SaveFormatError>([&] { DatFileTools::Bytes2Object(DatFileTools::Object2Bytes(unbound)); }),
                HasSubstr("unknown class \"Unbound\""));
    Impostor impostor;
    EXPECT_THAT(MessageOf<SaveFormatError>([&] { DatFileTools::Bytes2Object(DatFileTools::Object2Bytes(impostor)); }),
                HasSubstr("LastLoginDayStamp of SaveDataV10 is stored as int32, the class holds int64"));
}

TEST(CopyFieldFromTest, CopiesFieldsOfTheSameNameAndRefusesAnotherType) {
    SaveDataV10 parent;
    parent.LastLoginDayStamp = 77;
    SaveDataV10 child;
    BaseSaveData::CopyFieldFrom(parent, child);
    EXPECT_EQ(child.LastLoginDayStamp, 77);

    SaveDataV11 unrelated;
    unrelated.Time = 1.5f;
    BaseSaveData::CopyFieldFrom(parent, unrelated);  // no shared field: nothing changes
    EXPECT_EQ(unrelated.Time, 1.5f);

    // The value 77 would fit an int32, yet the copy is refused: the field types are compared, not
    // the values.
    Unbound narrower;
    EXPECT_THROW(BaseSaveData::CopyFieldFrom(parent, narrower), std::invalid_argument);
}

TEST(VersionInfoTest, BadVersionFilesNameTheFault) {
    // 4294967306 is 2^32 + 10 and would turn into the valid version 10 if cut to 32 bits;
    // 18446744073709551615 is 2^64 - 1 and would become -1 as a signed 64-bit number. The quoted
    // "10" must not be converted either.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "not valid JSON"},
        {"[10]", "not a JSON object"},
        {"{\"BuildTimeStamp\":1}", "no \"Version\""},
        {"{\"Version\":\"10\"}", "must be an integer"},
        {"{\"Version\":4294967306}", "out of range"},
        {"{\"Version\":18446744073709551615}", "out of range"},
    };
    for (const auto& [text, reason] : cases) {
        EXPECT_THAT(MessageOf<std::runtime_error>([&] { VersionInfo::FromJson(text, "VERSION.DAT"); }),
                    ::testing::AllOf(StartsWith("VERSION.DAT: "), HasSubstr(reason)))
            << text;
    }
}

TEST(DatFileToolsTest, MissingFileIsNamedAndWritesReplaceTheWholeFile) {
    TempFolder tmp;
    const fs::path path = tmp / "x.dat";
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { DatFileTools::ReadFormDat(path); }),
              "不存在路径：" + path.string() + "!");
    // Longer than the three bytes written next, so a write that did not truncate the file would
    // leave a tail and the read would return more than three.
    WriteRaw(path, "a much longer old content");
    DatFileTools::SaveToDat(path, std::vector<std::uint8_t>{1, 2, 3});
    EXPECT_EQ(DatFileTools::ReadFormDat(path), (std::vector<std::uint8_t>{1, 2, 3}));
}

// Turns each pair of hex digits into one byte: "603d" gives 0x60, 0x3d. The loop needs a full
// pair, so a last odd digit is dropped.
std::vector<std::uint8_t> Hex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

TEST(AesEncryptToolsTest, MatchesTheStandardVectorAndRoundTrips) {
    // AES-256-CBC, NIST SP 800-38A F.2.5, first block; PKCS#7 then adds a whole block of padding.
    const auto key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const auto iv = Hex("000102030405060708090a0b0c0d0e0f");
    const auto plain = Hex("6bc1bee22e409f96e93d7e117393172a");
    const auto cipher = AesEncryptTools::AesEncrypt(plain, key, iv);
    ASSERT_EQ(cipher.size(), 32u);
    // Only the first 16 bytes are compared; the other 16 encrypt the padding block, which the
    // vector does not cover.
    EXPECT_EQ(std::vector<std::uint8_t>(cipher.begin(), cipher.begin() + 16), Hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
    EXPECT_EQ(AesEncryptTools::AesDecrypt(cipher, key, iv), plain);

    const std::string keyText = Base64Encode(key), ivText = Base64Encode(iv);
    // In UTF-8 this is 58 bytes, three whole blocks and 10 bytes, so unlike the vector above it
    // ends in a partly filled block.
    const std::string text = "存档 save data, 1234567890 and some more to pass a block";
    const std::string sealed = AesEncryptTools::AesEncrypt(text, keyText, ivText);
    EXPECT_EQ(AesEncryptTools::AesDecrypt(sealed, keyText, ivText), text);

    auto otherKey = key;
    // The key keeps its 32 bytes and passes the length check, so the difference can show only in
    // the decrypted result.
    otherKey[0] ^= 1;
    // A wrong key nearly always breaks the padding; when it happens not to, the text still differs.
    try {
        EXPECT_NE(AesEncryptTools::AesDecrypt(cipher, otherKey, iv), plain);
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("does not decrypt"));
    }
}

TEST(AesEncryptToolsTest, BadArgumentsNameTheArgument) {
    const std::vector<std::uint8_t> key(32, 7), iv(16, 9), data(5, 1), none;
    const std::string keyText = Base64Encode(key), ivText = Base64Encode(iv);
    struct Case {
        std::function<void()> call;
        const char* named;
    };
    // All but the last case spoil one argument and keep the others valid, so the message can only
    // be about that one. In the last, "AAAA" decodes to 3 bytes, not a whole block either, yet the
    // empty IV must be reported: it is checked first.
    const std::vector<Case> cases = {
        {[&] { AesEncryptTools::AesEncrypt(none, key, iv); }, "plainText"},
        {[&] { AesEncryptTools::AesDecrypt(none, key, iv); }, "cipherText"},
        {[&] { AesEncryptTools::AesEncrypt(data, none, iv); }, "Key"},
        {[&] { AesEncryptTools::AesEncrypt(data, std::vector<std::uint8_t>(20, 1), iv); }, "Key must be 16, 24 or 32"},
        {[&] { AesEncryptTools::AesEncrypt(data, key, none); }, "IV"},
        {[&] { AesEncryptTools::AesEncrypt(data, key, std::vector<std::uint8_t>(8, 1)); }, "IV must be 16"},
        {[&] { AesEncryptTools::AesDecrypt(data, key, iv); }, "cipherText must be a whole number"},
        {[&] { AesEncryptTools::AesEncrypt(std::string_view(""), keyText, ivText); }, "plainText"},
        {[&] { AesEncryptTools::AesEncrypt("x", "not base64!", ivText); }, "Key is not Base64"},
        {[&] { AesEncryptTools::AesDecrypt("AAAA", keyText, ""); }, "IV is empty"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_THAT(MessageOf<std::invalid_argument>(cases[i].call), HasSubstr(cases[i].named)) << "case " << i;
    }
}

TEST(MD5CodeTest, HashesFileBytesAndWrapsFailures) {
    TempFolder tmp;
    WriteRaw(tmp / "abc", "abc");
    // An empty file is no failure; it has the hash of zero bytes. Only a file that can't be read
    // ends in the wrapped error.
    WriteRaw(tmp / "empty", "");
    EXPECT_EQ(MD5Code::GetMD5HashFromFile(tmp / "abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MD5Code::GetMD5HashFromFile(tmp / "empty"), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_THAT(MessageOf<std::runtime_error>([&] { MD5Code::GetMD5HashFromFile(tmp / "absent"); }),
                ::testing::AllOf(StartsWith("GetMD5HashFromFile() fail,error:"), HasSubstr("absent")));
}

TEST(SaveDataConfigTest, SecretsComeFromTheSettingsFileAndTheEnvironmentOverridesThem) {
    TempFolder tmp;
    const std::string key = Base64Encode(std::vector<std::uint8_t>(32, 1)), iv = Base64Encode(std::vector<std::uint8_t>(16, 2));
    const std::string otherKey = Base64Encode(std::vector<std::uint8_t>(32, 3));
    WriteRaw(tmp / "save_store.json", "{\"aesKey\":\"" + key + "\",\"aesIv\":\"" + iv + "\"}");
    {
        // Both variables are unset first, or values from the developer's own shell would win over
        // the file written above.
        ScopedEnv k(SaveDataConfig::kKeyEnv, std::nullopt), v(SaveDataConfig::kIvEnv, std::nullopt);
        const SaveStoreSecrets s = SaveDataConfig::ReadSecrets(tmp / "save_store.json");
        EXPECT_EQ(s.aesKey, key);
        EXPECT_EQ(s.aesIv, iv);
        // A missing settings file is reported as a missing key, and the message names the variable
        // that can supply it.
        EXPECT_THAT(MessageOf<std::runtime_error>([&] { SaveDataConfig::ReadSecrets(tmp / "absent.json"); }),
                    ::testing::AllOf(HasSubstr("aesKey is not set"), HasSubstr("LUMO_SAVE_KEY")));
    }
    {
        ScopedEnv k(SaveDataConfig::kKeyEnv, otherKey), v(SaveDataConfig::kIvEnv, std::nullopt);
        EXPECT_EQ(SaveDataConfig::ReadSecrets(tmp / "save_store.json").aesKey, otherKey);
    }
    {
        // A 16-byte key where 32 are wanted: refused, and the message does not echo it.
        const std::string shortKey = Base64Encode(std::vector<std::uint8_t>(16, 4));
        ScopedEnv k(SaveDataConfig::kKeyEnv, shortKey), v(SaveDataConfig::kIvEnv, std::nullopt);
        const std::string message = MessageOf<std::runtime_error>([&] { SaveDataConfig::ReadSecrets(tmp / "save_store.json"); });
        EXPECT_THAT(message, HasSubstr("aesKey (from $LUMO_SAVE_KEY) must be Base64 text of 44 characters"));
        EXPECT_THAT(message, ::testing::Not(HasSubstr(shortKey)));
    }
    // The shipped settings are well formed.
    ScopedEnv k(SaveDataConfig::kKeyEnv, std::nullopt), v(SaveDataConfig::kIvEnv, std::nullopt);
    EXPECT_EQ(Base64Decode(SaveDataConfig::AES_KEY()).size(), 32u);
    EXPECT_EQ(Base64Decode(SaveDataConfig::AES_IV()).size(), 16u);
}

}  // namespace
}  // namespace lumo
