#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumo {

// Walks the public fields of a save object; the binary serialiser and CopyFieldFrom are its users.
class SaveFieldVisitor {
public:
    virtual ~SaveFieldVisitor() = default;
    virtual void Field(std::string_view name, bool& v) = 0;
    virtual void Field(std::string_view name, std::int32_t& v) = 0;
    virtual void Field(std::string_view name, std::int64_t& v) = 0;
    virtual void Field(std::string_view name, float& v) = 0;
    virtual void Field(std::string_view name, double& v) = 0;
    virtual void Field(std::string_view name, std::string& v) = 0;
};

class IInitData {
public:
    virtual ~IInitData() = default;
    // Fills fresh defaults.
    virtual void InitData() = 0;
};

class BaseSaveData;

class IUpgradeFrom {
public:
    virtual ~IUpgradeFrom() = default;
    // Takes over what is wanted from the previous version's object.
    virtual void UpgradeFrom(const BaseSaveData& lastData) = 0;
};

class BaseSaveData : public IInitData, public IUpgradeFrom {
public:
    void InitData() override {}
    void UpgradeFrom(const BaseSaveData&) override {}

    // The class name written into save files.
    virtual std::string_view ClassName() const = 0;
    virtual void VisitFields(SaveFieldVisitor& visitor) = 0;

    // Copies every field of `parent` to the field of the same name in `child`; fields the child
    // lacks are left out. A field the child has with another type throws std::invalid_argument.
    static void CopyFieldFrom(const BaseSaveData& parent, BaseSaveData& child);

protected:
    BaseSaveData() = default;
};

class SaveDataV10 : public BaseSaveData {
public:
    static constexpr std::string_view kClassName = "SaveDataV10";

    // Seconds since 1970-01-01 00:00 UTC.
    std::int64_t LastLoginDayStamp = 0;

    // The start of the current local day.
    void InitData() override;
    std::string_view ClassName() const override { return kClassName; }
    void VisitFields(SaveFieldVisitor& visitor) override { visitor.Field("LastLoginDayStamp", LastLoginDayStamp); }
};

class SaveDataV11 : public BaseSaveData {
public:
    static constexpr std::string_view kClassName = "SaveDataV11";

    float Time = 0.0f;

    std::string_view ClassName() const override { return kClassName; }
    void VisitFields(SaveFieldVisitor& visitor) override { visitor.Field("Time", Time); }
};

// Placeholders a project fills in when it adopts the store.
class SaveData {};
class CustomSaveDataModify {};

// Seconds since 1970-01-01 00:00 UTC of the most recent local midnight at or before `now`.
std::int64_t LocalDayStart(std::int64_t now);

}  // namespace lumo
