// SPDX-License-Identifier: MIT
// The settings store's rules over the registry back end, against the real
// registry under a key of this run's own, set up with raw values.
#include "runner.h"
#include "settings/storerules.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The store's location for this run: Software\QV\OrvelaTest-<pid>.
const std::u16string Organisation = u"QV";

// The process id keeps two runs at the same time apart. It does not change within a process, so
// the helpers below can ask for the name again and still reach the same key.
std::u16string testApplication()
{
    const std::string pid = std::to_string(GetCurrentProcessId());
    // The id is made of decimal digits, so widening it one char at a time gives valid UTF-16.
    return u"OrvelaTest-" + std::u16string(pid.begin(), pid.end());
}

// Copies unit by unit: wchar_t is 16 bits on Windows, so UTF-16 carries over unchanged, surrogate
// pairs included.
std::wstring wide(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

// Relative to HKEY_CURRENT_USER, which the callers pass as the root.
std::wstring locationPath()
{
    return L"Software\\" + wide(Organisation) + L"\\" + wide(testApplication());
}

// A value as the registry holds it.
struct TRaw
{
    DWORD type;
    std::vector<BYTE> bytes;

    // Type and bytes both count, so a text stored without its NUL differs from the same text with
    // it, and the number 5 differs from the text "5".
    bool operator==(const TRaw &other) const { return type == other.type && bytes == other.bytes; }
};

// Bytes go through unsigned so that they print as numbers and not as characters: dword(5) comes
// out as "type 4 [ 5 0 0 0 ]".
std::ostream &operator<<(std::ostream &out, const TRaw &raw)
{
    out << "type " << raw.type << " [";
    for (BYTE b : raw.bytes)
        out << ' ' << unsigned(b);
    return out << " ]";
}

// Copies the bytes, so the result may outlive the local buffers that the helpers below build and
// pass in.
TRaw bytesOf(DWORD type, const void *data, std::size_t size)
{
    const BYTE *begin = static_cast<const BYTE *>(data);
    return {type, std::vector<BYTE>(begin, begin + size)};
}

// A text with its ending NUL, as writers normally store it.
TRaw text(std::u16string_view value, DWORD type = REG_SZ)
{
    // The NUL is part of the stored size: u"1" takes 4 bytes and u"12" takes 6. The rows that turn
    // on a value's size rest on this.
    const std::u16string withNul = std::u16string(value) + u'\0';
    return bytesOf(type, withNul.data(), withNul.size() * sizeof(char16_t));
}

// Registry texts need not end in a NUL: the API stores the size it is given. Here u"77" is 4 bytes
// with no terminator, which a reader must not run past.
TRaw textWithoutNul(std::u16string_view value)
{
    return bytesOf(REG_SZ, value.data(), value.size() * sizeof(char16_t));
}

// Stored in memory order, which is little-endian on Windows: 0xFFFFFFFB becomes FB FF FF FF.
TRaw dword(std::uint32_t value)
{
    return bytesOf(REG_DWORD, &value, sizeof value);
}

// The filler byte is arbitrary: the rows that use this expect results that depend on type and
// size, not on the content.
TRaw binary(std::size_t size, DWORD type = REG_BINARY)
{
    return {type, std::vector<BYTE>(size, 0x5A)};
}

// Results are ignored because a location that is not there is the normal state before a case.
void removeLocation()
{
    // The contents go first, since RegDeleteKeyW refuses a key that still has subkeys.
    RegDeleteTreeW(HKEY_CURRENT_USER, locationPath().c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, locationPath().c_str());
}

// Reports false on a failure of any kind to open the key, not just on a missing one.
bool locationExists()
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, locationPath().c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Puts a value in place without going through the store, so that a case can start from types and
// sizes the store itself would not write. Missing keys along the path are made too, so after this
// call the location exists.
void setRaw(std::u16string_view section, std::u16string_view key, const TRaw &raw)
{
    const std::wstring path = locationPath() + L"\\" + wide(section);
    HKEY subkey;
    CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &subkey, nullptr) == ERROR_SUCCESS);
    // The status is kept and the handle closed before the check, so a failed check cannot leave
    // the key open and in the way of the cleanup.
    const LSTATUS status = RegSetValueExW(subkey, wide(key).c_str(), 0, raw.type, raw.bytes.data(),
                                          DWORD(raw.bytes.size()));
    RegCloseKey(subkey);
    CHECK(status == ERROR_SUCCESS);
}

// Reads a value past the store, with its stored type. None stands for a missing section, a missing
// value and a failed query alike.
std::optional<TRaw> getRaw(std::u16string_view section, std::u16string_view key)
{
    const std::wstring path = locationPath() + L"\\" + wide(section);
    HKEY subkey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &subkey) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // A fixed buffer saves asking for the size first. A value larger than 64 KiB would fail the
    // query and come back as none.
    TRaw raw{REG_NONE, std::vector<BYTE>(64 * 1024)};
    // Goes in as the buffer's capacity and comes out as the number of bytes the value holds.
    DWORD size = DWORD(raw.bytes.size());
    const LSTATUS status =
        RegQueryValueExW(subkey, wide(key).c_str(), nullptr, &raw.type, raw.bytes.data(), &size);
    RegCloseKey(subkey);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    // Cut to the stored size, or the unused rest of the buffer would spoil the comparison with an
    // expected TRaw.
    raw.bytes.resize(size);
    return raw;
}

// Counts of what a registry key holds.
struct TKeyCounts
{
    DWORD subkeys = 0;
    DWORD values = 0;
};

// Counts the key's own subkeys and values, not those further down: a value in a section shows up
// in the section's count and not in the location's.
TKeyCounts countsOf(const std::wstring &path)
{
    HKEY key;
    // The key has to exist, so a caller also proves by this call that the key was made.
    CHECK(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS);
    TKeyCounts counts;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &counts.subkeys, nullptr, nullptr,
                     &counts.values, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return counts;
}

// Builds a new store over the registry at each call, so a case can stand in for a second copy of
// the program. The organisation can be replaced to lead the store somewhere else.
TStoreRules makeStore(std::u16string_view organisation = Organisation)
{
    return TStoreRules(makeUserStoreBackEnd(organisation, testApplication()));
}

// The refusal's text, or "(no error)".
template <typename Body>
std::u16string refusalOf(Body &&body)
{
    // An exception of another type passes through, so an unexpected failure is not mistaken for a
    // refusal.
    try {
        body();
    } catch (const EStoreRefusal &refusal) {
        return refusal.message();
    }
    return u"(no error)";
}

// Each case starts on a location that does not exist yet, and leaves none.
TTestCase storeCase(std::string name, std::function<void()> body)
{
    // The body moves into the closure, because the case runs after this function has returned. The
    // location is removed beforehand as well, since Windows reuses process ids and an interrupted
    // run may have left a key of the same name.
    return {"store: " + name, [body = std::move(body)] {
                removeLocation();
                // A destructor does the removal so that it also happens when the body leaves by an
                // exception.
                struct Cleanup
                {
                    ~Cleanup() { removeLocation(); }
                } cleanup;
                body();
            }};
}

// The messages are compared whole and carry the value's name, so both constants fit reads of Left
// alone. The readString rows spell out their own for COM3.
const std::u16string WrongType = u"Type de données incorrect pour 'Left'";
const std::u16string NoData = u"Echec à l'obtention des données pour 'Left'";

// MainForm/Left holding `raw` (none: the section without it; a section of
// another name: no MainForm at all), read with the default 424.
struct TReadIntRow
{
    std::string name;
    // Where the raw value is put. The read goes to MainForm whatever this says, so "parms" leaves
    // MainForm missing.
    std::u16string section;
    std::optional<TRaw> raw;
    // Not looked at when `refusal` has a text.
    std::int32_t expected;
    std::u16string refusal; // instead of a value
};

// No row stores 424, so getting it back means the default was used. Text that is no 32-bit number
// falls back to the default, while a value of an unfit type is refused.
std::vector<TReadIntRow> readIntRows()
{
    // The refusal's wording follows the size: unfit values of up to 4 bytes give WrongType and
    // longer ones NoData. So REG_EXPAND_SZ u"1", at 4 bytes with its NUL, gives the first, and
    // u"12", at 6 bytes, the second. Numbers of 32 bits are taken as signed: 0x80000000 reads as
    // INT32_MIN.
    return {
        {"missing section", u"parms", dword(5), 424, {}},
        {"missing key", u"MainForm", std::nullopt, 424, {}},
        {"REG_DWORD", u"MainForm", dword(5), 5, {}},
        {"REG_DWORD all ones", u"MainForm", dword(0xFFFFFFFF), -1, {}},
        {"REG_DWORD sign bit", u"MainForm", dword(0x80000000), INT32_MIN, {}},
        {"text space minus", u"MainForm", text(u" -8"), -8, {}},
        {"text letters", u"MainForm", text(u"abc"), 424, {}},
        {"text empty", u"MainForm", text(u""), 424, {}},
        {"text dollar", u"MainForm", text(u"$FF"), 255, {}},
        {"text 0x all ones", u"MainForm", text(u"0xFFFFFFFF"), -1, {}},
        {"text minus hex", u"MainForm", text(u"-0x10"), -16, {}},
        {"text past 32 bits", u"MainForm", text(u"2147483648"), 424, {}},
        {"text trailing junk", u"MainForm", text(u"12a"), 424, {}},
        {"text stored without NUL", u"MainForm", textWithoutNul(u"77"), 77, {}},
        // A text ends at its first NUL; what follows is no part of it.
        {"text with a NUL inside", u"MainForm", text(std::u16string(u"12\0x", 4)), 12, {}},
        {"REG_BINARY 4 bytes", u"MainForm", binary(4), 0, WrongType},
        {"REG_BINARY 8 bytes", u"MainForm", binary(8), 0, NoData},
        {"REG_BINARY empty", u"MainForm", binary(0), 0, WrongType},
        {"REG_EXPAND_SZ of 4 bytes", u"MainForm", text(u"1", REG_EXPAND_SZ), 0, WrongType},
        {"REG_EXPAND_SZ longer", u"MainForm", text(u"12", REG_EXPAND_SZ), 0, NoData},
        {"REG_QWORD", u"MainForm", binary(8, REG_QWORD), 0, NoData},
        {"REG_DWORD of 2 bytes", u"MainForm", binary(2, REG_DWORD), 0, WrongType},
        {"REG_MULTI_SZ", u"MainForm", text(u"1", REG_MULTI_SZ), 0, WrongType},
    };
}

void checkReadInt(const TReadIntRow &row)
{
    // Without a raw value an unrelated Top is stored, so that the section exists and the read
    // fails on the key alone.
    if (row.raw)
        setRaw(row.section, u"Left", *row.raw);
    else
        setRaw(row.section, u"Top", dword(1));
    TStoreRules store = makeStore();
    // An empty text means that a value is expected. The readString check tells its rows apart in
    // the same way.
    if (row.refusal.empty())
        CHECK_EQUAL(store.readInt(u"MainForm", u"Left", 424), row.expected);
    else
        CHECK_EQUAL(refusalOf([&] { store.readInt(u"MainForm", u"Left", 424); }), row.refusal);
}

// Here `raw` being none leaves the whole section missing, because checkReadFlag stores nothing in
// its place.
struct TReadFlagRow
{
    std::string name;
    std::optional<TRaw> raw;
    bool defaultValue;
    bool expected;
};

// Where the stored value should decide, the default is its opposite, so a store that fell back to
// the default would be caught. Numbers other than 0 count as true, as with 2, and letters give the
// default.
std::vector<TReadFlagRow> readFlagRows()
{
    return {
        {"text 1", text(u"1"), false, true},
        {"text 0", text(u"0"), true, false},
        {"REG_DWORD 2", dword(2), false, true},
        {"REG_DWORD 0", dword(0), true, false},
        {"letters, default false", text(u"oui"), false, false},
        {"letters, default true", text(u"non"), true, true},
        {"missing, default true", std::nullopt, true, true},
    };
}

void checkReadFlag(const TReadFlagRow &row)
{
    if (row.raw)
        setRaw(u"MainForm", u"Saved", *row.raw);
    TStoreRules store = makeStore();
    CHECK_EQUAL(store.readFlag(u"MainForm", u"Saved", row.defaultValue), row.expected);
}

// A write over MainForm/Left holding `before` (none: missing; the section too
// when `sectionThere` is false) leaves `after`.
struct TWriteRow
{
    std::string name;
    std::optional<TRaw> before;
    // A function, so that one row type covers the int, flag and string writes.
    std::function<void(TStoreRules &)> write;
    // Type, bytes and ending NUL all have to match.
    TRaw after;
};

// An int written over REG_SZ stays text, and over the other types or nothing it becomes a
// REG_DWORD: -5 is stored as 2^32 - 5 = 0xFFFFFFFB, or as "-5" over a text. Flags and strings end
// up as REG_SZ even over a REG_DWORD.
std::vector<TWriteRow> writeRows()
{
    // Returns a closure holding its own copy of the value, since the write happens later, when the
    // case runs.
    const auto writeInt = [](std::int32_t value) {
        return [value](TStoreRules &store) { store.writeInt(u"MainForm", u"Left", value); };
    };
    const auto writeFlag = [](bool value) {
        return [value](TStoreRules &store) { store.writeFlag(u"MainForm", u"Left", value); };
    };
    const auto writeString = [](std::u16string value) {
        return [value](TStoreRules &store) { store.writeString(u"MainForm", u"Left", value); };
    };
    return {
        {"int on missing key", std::nullopt, writeInt(-5), dword(0xFFFFFFFB)},
        {"int on text", text(u"7"), writeInt(-5), text(u"-5")},
        {"int on text, smallest", text(u"abc"), writeInt(INT32_MIN), text(u"-2147483648")},
        {"int on REG_DWORD", dword(7), writeInt(9), dword(9)},
        {"int on REG_BINARY", binary(8), writeInt(-5), dword(0xFFFFFFFB)},
        {"int on REG_EXPAND_SZ", text(u"7", REG_EXPAND_SZ), writeInt(3), dword(3)},
        {"flag on missing key", std::nullopt, writeFlag(true), text(u"1")},
        {"flag on REG_DWORD", dword(1), writeFlag(false), text(u"0")},
        {"flag on REG_BINARY", binary(4), writeFlag(true), text(u"1")},
        {"string on REG_DWORD", dword(1), writeString(u"COM3"), text(u"COM3")},
        {"string, accents", std::nullopt, writeString(u"périph"), text(u"périph")},
    };
}

void checkWrite(const TWriteRow &row)
{
    if (row.before)
        setRaw(u"MainForm", u"Left", *row.before);
    TStoreRules store = makeStore();
    row.write(store);
    // Read back past the store, which would hide a wrong type by converting it.
    const std::optional<TRaw> after = getRaw(u"MainForm", u"Left");
    CHECK(after.has_value());
    CHECK_EQUAL(*after, row.after);
}

// As in TReadIntRow, a text in `refusal` replaces the expected value.
struct TReadStringRow
{
    std::string name;
    std::optional<TRaw> raw;
    std::u16string expected;
    std::u16string refusal;
};

// REG_EXPAND_SZ is accepted here, unlike in readInt, and its variables stay unexpanded. Only the
// missing value gives the default: a text that starts with a NUL reads as empty. The lengths 9 and
// 5 are passed because the literals would otherwise end at their inner NUL.
std::vector<TReadStringRow> readStringRows()
{
    return {
        {"text", text(u"\\\\.\\COM12"), u"\\\\.\\COM12", {}},
        {"REG_EXPAND_SZ as written", text(u"%TEMP%\\port", REG_EXPAND_SZ), u"%TEMP%\\port", {}},
        {"text with a NUL inside", text(std::u16string(u"COM3\0COM4", 9)), u"COM3", {}},
        {"REG_EXPAND_SZ with a NUL inside",
         text(std::u16string(u"COM3\0COM4", 9), REG_EXPAND_SZ),
         u"COM3",
         {}},
        {"NUL first", text(std::u16string(u"\0COM4", 5)), u"", {}},
        {"missing", std::nullopt, u"none", {}},
        {"REG_DWORD", dword(3), {}, u"Type de données incorrect pour 'COM3'"},
        {"REG_BINARY", binary(10), {}, u"Echec à l'obtention des données pour 'COM3'"},
    };
}

void checkReadString(const TReadStringRow &row)
{
    if (row.raw)
        setRaw(u"ports", u"COM3", *row.raw);
    TStoreRules store = makeStore();
    // The refusal decides and not `expected`, which is rightly empty in the "NUL first" row.
    if (row.refusal.empty())
        CHECK_EQUAL(store.readString(u"ports", u"COM3", u"none"), row.expected);
    else
        CHECK_EQUAL(refusalOf([&] { store.readString(u"ports", u"COM3", u"none"); }), row.refusal);
}

// The first use makes the location, empty; a write makes its section.
void locationMadeAtFirstUse()
{
    // Making the store must not touch the registry yet, as the next check shows.
    TStoreRules store = makeStore();
    CHECK(!locationExists());
    CHECK_EQUAL(store.readInt(u"parms", u"BeaconAComPort", 1), 1);
    CHECK(locationExists());
    // A read makes the location but not the section it asked for.
    CHECK_EQUAL(countsOf(locationPath()).subkeys, DWORD(0));
    CHECK_EQUAL(countsOf(locationPath()).values, DWORD(0));

    store.writeInt(u"parms", u"BeaconAComPort", 3);
    CHECK_EQUAL(countsOf(locationPath()).subkeys, DWORD(1));
    CHECK_EQUAL(countsOf(locationPath()).values, DWORD(0));
    CHECK_EQUAL(countsOf(locationPath() + L"\\parms").values, DWORD(1));
    // Another copy of the program reads it back.
    CHECK_EQUAL(makeStore().readInt(u"parms", u"BeaconAComPort", 1), 3);
}

// What the store calls a key is a registry value: deleting COM3 leaves the section and its
// neighbour COM4 alone.
void deletesKeys()
{
    setRaw(u"ports", u"COM3", text(u"COM12"));
    setRaw(u"ports", u"COM4", text(u"COM13"));
    TStoreRules store = makeStore();
    store.deleteKey(u"ports", u"COM3");
    CHECK(!getRaw(u"ports", u"COM3"));
    CHECK(getRaw(u"ports", u"COM4").has_value());
    // Not there: no error.
    store.deleteKey(u"ports", u"COM3");
    store.deleteKey(u"nowhere", u"COM3");
    // Still the one section: deleting from "nowhere" did not create it.
    CHECK_EQUAL(countsOf(locationPath()).subkeys, DWORD(1));
}

// Names the registry refuses: a subkey name past 255 characters, a value
// name past 16383.
void refusedWrites()
{
    const std::u16string longSection(300, u's');
    const std::u16string longKey(17000, u'k');
    TStoreRules store = makeStore();
    CHECK_EQUAL(refusalOf([&] { store.writeInt(longSection, u"Left", 1); }),
                u"Echec à la création de la clé " + longSection);
    CHECK_EQUAL(refusalOf([&] { store.writeFlag(longSection, u"Saved", true); }),
                u"Echec à la création de la clé " + longSection);
    // An empty section name is refused too, and the message then ends after the blank.
    CHECK_EQUAL(refusalOf([&] { store.writeInt(u"", u"Left", 1); }),
                std::u16string(u"Echec à la création de la clé "));
    // The section can be made here, so the refusal comes from the later step of setting the value
    // and names the key instead of the section.
    CHECK_EQUAL(refusalOf([&] { store.writeInt(u"MainForm", longKey, 1); }),
                u"Echec à la définition des données pour '" + longKey + u"'");
    CHECK_EQUAL(refusalOf([&] { store.writeFlag(u"MainForm", longKey, true); }),
                u"Echec à la définition des données pour '" + longKey + u"'");
    CHECK_EQUAL(refusalOf([&] { store.writeString(u"ports", longKey, u"COM1"); }),
                u"Echec à la définition des données pour '" + longKey + u"'");
    // Nothing of the refused writes stayed behind but the sections they made.
    CHECK_EQUAL(countsOf(locationPath() + L"\\MainForm").values, DWORD(0));
    // countsOf also checks that the section exists, so this covers both halves: the section was
    // made and is empty.
    CHECK_EQUAL(countsOf(locationPath() + L"\\ports").values, DWORD(0));
}

// A location the registry will not make (a lasting key under a volatile
// one): nothing is said at the first use, reads give their defaults, and
// writes report the section they could not make.
void locationThatCannotBeMade()
{
    // This key lies beside the location and not below it, so storeCase's removal does not reach it
    // and the case needs a cleanup of its own.
    const std::wstring volatileParent = L"Software\\QV\\OrvelaVolatile-" + wide(testApplication());
    HKEY parent;
    // Windows refuses to make a lasting key below a volatile one, which gives a failure that does
    // not depend on the user's rights.
    CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, volatileParent.c_str(), 0, nullptr,
                          REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &parent,
                          nullptr) == ERROR_SUCCESS);
    // Closing the handle leaves the key in place until it is deleted or the user's hive is
    // unloaded.
    RegCloseKey(parent);
    struct Cleanup
    {
        // A reference is enough: volatileParent is declared earlier and so outlives the cleanup.
        const std::wstring &path;
        ~Cleanup()
        {
            RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
            RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
        }
    } cleanup{volatileParent};

    // The backslash leads the store's path through the volatile key. This text has to match
    // volatileParent without its leading "Software\".
    const std::u16string organisation = u"QV\\OrvelaVolatile-" + testApplication();
    TStoreRules store = makeStore(organisation);
    CHECK_EQUAL(store.readInt(u"MainForm", u"Left", 424), 424);
    CHECK_EQUAL(store.readString(u"ports", u"COM3", u"none"), std::u16string(u"none"));
    CHECK_EQUAL(refusalOf([&] { store.writeInt(u"MainForm", u"Left", 1); }),
                std::u16string(u"Echec à la création de la clé MainForm"));
    // A delete that cannot reach the location is refused, whereas deletesKeys shows that a key
    // merely missing is no error.
    CHECK_EQUAL(refusalOf([&] { store.deleteKey(u"ports", u"COM3"); }),
                std::u16string(u"Echec à la suppression des données pour 'COM3'"));
}

} // namespace

// Turns the row tables into one case per row and adds the cases that need several steps. The
// checks do not run here: they wait in the returned cases.
std::vector<TTestCase> storeTests()
{
    std::vector<TTestCase> cases;
    // The row is captured by copy, because the table is a temporary that is gone after the loop
    // while the case still has to run.
    for (const TReadIntRow &row : readIntRows())
        cases.push_back(storeCase("readInt " + row.name, [row] { checkReadInt(row); }));
    for (const TReadFlagRow &row : readFlagRows())
        cases.push_back(storeCase("readFlag " + row.name, [row] { checkReadFlag(row); }));
    for (const TWriteRow &row : writeRows())
        cases.push_back(storeCase("write " + row.name, [row] { checkWrite(row); }));
    for (const TReadStringRow &row : readStringRows())
        cases.push_back(storeCase("readString " + row.name, [row] { checkReadString(row); }));
    cases.push_back(storeCase("location made at first use", locationMadeAtFirstUse));
    cases.push_back(storeCase("deletes keys", deletesKeys));
    cases.push_back(storeCase("refused writes", refusedWrites));
    cases.push_back(storeCase("location that cannot be made", locationThatCannotBeMade));
    return cases;
}
