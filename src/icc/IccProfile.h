#pragma once
// One ICC profile in memory: the decoded header, the decoded tag table and the
// raw tag data as one block of file bytes. The container knows no tag types.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Failure.h"

namespace vellicor {

// Signatures are handled as 32-bit numbers, big-endian packed.
constexpr uint32_t IccSignature(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// A signature as its four characters, each outside printable ASCII as '?'; `kTrimmed` leaves
// out the spaces that pad a short one ('Lab ' as "Lab").
enum class SignatureSpaces { kKept, kTrimmed };
std::string SignatureText(uint32_t signature, SignatureSpaces spaces = SignatureSpaces::kKept);

inline constexpr uint32_t kIccHeaderSize = 128;
inline constexpr uint32_t kIccTagEntrySize = 12;
// The smallest profile there is: a header and an empty tag table.
inline constexpr uint32_t kIccMinimumSize = kIccHeaderSize + 4;

struct IccTagEntry {
    uint32_t signature = 0;
    uint32_t offset = 0;  // from the start of the profile
    uint32_t size = 0;
};

// Storage for a block whose bytes are always written before they are read: growing it leaves
// the new bytes as the allocator gives them, so that a large block's pages are first touched
// where its bytes are written, not all at once by zeroing.
template <typename T>
struct IccUnfilledAllocator : std::allocator<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = IccUnfilledAllocator<U>;
    };
    IccUnfilledAllocator() = default;
    template <typename U>
    IccUnfilledAllocator(const IccUnfilledAllocator<U>&) noexcept {}  // NOLINT
    template <typename U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
using IccBytes = std::vector<uint8_t, IccUnfilledAllocator<uint8_t>>;

// A profile's tag data block. Copies of a profile share one block until one of them is
// changed: the working copy a correction makes of the profile it read costs nothing until a
// table is stored into it, and then one copy of the block, made once. Reading is free; every
// change goes through Own(), which makes the block this profile's alone first.
class IccBlock {
  public:
    IccBlock() = default;
    // The bytes become the block, moved, never copied.
    IccBlock(IccBytes&& bytes)  // NOLINT(google-explicit-constructor)
        : bytes_(std::make_shared<IccBytes>(std::move(bytes))) {}
    // The bytes copied into a block.
    IccBlock(const std::vector<uint8_t>& bytes)  // NOLINT(google-explicit-constructor)
        : bytes_(std::make_shared<IccBytes>(bytes.begin(), bytes.end())) {}

    size_t size() const { return bytes_ ? bytes_->size() : 0; }
    // The bytes the block's buffer holds, room to grow included.
    size_t capacity() const { return bytes_ ? bytes_->capacity() : 0; }
    bool empty() const { return size() == 0; }
    const uint8_t* data() const { return bytes_ ? bytes_->data() : nullptr; }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + size(); }
    uint8_t operator[](size_t at) const { return (*bytes_)[at]; }
    bool operator==(const std::vector<uint8_t>& bytes) const {
        return std::equal(begin(), end(), bytes.begin(), bytes.end());
    }
    // Whether another profile holds the same block.
    bool Shared() const { return bytes_ && bytes_.use_count() > 1; }

    // The block as this profile's own, to be changed: copied first, with `room` bytes to grow
    // by, when another profile shares it. The bytes in `unfilled` (offsets into the block,
    // ordered and apart) are left out of that copy, as the allocator gives them: the caller
    // writes each of them before anything reads it. A span of it stays valid until the profile
    // is changed or copied. Throws std::bad_alloc when the copy cannot be had.
    struct Range {
        size_t begin = 0;
        size_t end = 0;
    };
    IccBytes& Own(size_t room = 0, std::span<const Range> unfilled = {});

  private:
    std::shared_ptr<IccBytes> bytes_;
};

struct IccProfile {
    uint32_t size = 0;
    uint32_t cmmType = 0;
    uint32_t version = 0;
    uint32_t deviceClass = 0;
    uint32_t colorSpace = 0;
    uint32_t pcs = 0;
    std::array<uint16_t, 6> dateTime{};
    uint32_t magic = 0;
    uint32_t platform = 0;
    uint32_t flags = 0;
    uint32_t manufacturer = 0;
    uint32_t model = 0;
    std::array<uint32_t, 2> attributes{};
    uint32_t renderingIntent = 0;
    std::array<int32_t, 3> illuminant{};
    // Bytes 84-99 as read: an MD5 of the profile, or zeros where none was computed. Not
    // written back: a written profile's identifier is computed for what is written.
    std::array<uint8_t, 16> profileId{};
    uint32_t tagCount = 0;
    std::vector<IccTagEntry> tags;
    IccBlock data;
};

// Statuses: 0 success, 1 failure, unless said otherwise.

// Parses a whole profile file held in memory. The header must carry the 'acsp' signature, a
// known class and a size field of at least kIccMinimumSize that the bytes hold; only that many
// bytes are the profile. Every count, offset and size is checked against them before use, and
// a signature listed twice in the tag table is refused. On failure the profile is left empty
// and `failure` (when given) says what was wrong.
int32_t IccParseProfile(std::span<const uint8_t> bytes, IccProfile* profile,
                        Failure* failure = nullptr);

// Asked about a decoded header (tag table and data still empty) before the rest of a file is
// read; false refuses the profile, with the reason filled.
using IccHeaderCheck = bool (*)(const IccProfile& header, std::string* reason);
// Reads a profile from an open file, from its current position: the header first, and then,
// if it passes its own checks and `check`, the number of bytes its size field gives, into one
// buffer that becomes the tag data. A file shorter than that size fails before anything
// beyond the header is allocated (a stream fails once it ends). The file stays owned, and is
// closed, by the caller.
int32_t IccReadProfile(std::FILE* file, IccProfile* profile, Failure* failure = nullptr,
                       IccHeaderCheck check = nullptr);

// The bytes of a profile from an open file, read as IccReadProfile reads them: the header,
// checked, and then no more than its size field gives (a stream is never read to its end), so
// that one read can serve everything that needs the profile. `header`, when given, gets the
// decoded header.
int32_t IccReadProfileBytes(std::FILE* file, std::vector<uint8_t>* bytes,
                            Failure* failure = nullptr, IccHeaderCheck check = nullptr,
                            IccProfile* header = nullptr);
// The same from a path, opened once.
int32_t IccReadProfileFile(const std::string& path, std::vector<uint8_t>* bytes,
                           Failure* failure = nullptr, IccHeaderCheck check = nullptr);

// The profile as file bytes; empty when it cannot be serialised (a tag outside its block). A
// version 4 profile ends padded with zeros to a multiple of 4 bytes; the header's size field is
// always the number of bytes written.
std::vector<uint8_t> IccSerializeProfile(const IccProfile& profile);

// The same bytes as three pieces written one after the other: the header and tag table (with
// any gap before the block), the profile's own data block, not copied, and a version 4
// profile's end padding. `head` is empty when the profile cannot be serialised. Writing the
// pieces keeps a large profile from being held twice.
struct IccFileImage {
    std::vector<uint8_t> head;
    std::span<const uint8_t> block;
    std::vector<uint8_t> tail;
};
IccFileImage IccSerializeInPieces(const IccProfile& profile);

inline constexpr size_t kIccProfileIdOffset = 84;
// The profile identifier of a serialised profile: the MD5 of all its bytes with the header's
// flags, rendering intent and identifier taken as zeros.
std::array<uint8_t, 16> IccComputeProfileId(const IccFileImage& image);
// Writes the identifier into the header of `image`.
void IccSetProfileId(IccFileImage* image, const std::array<uint8_t, 16>& id);

// Bytes a copy reserves beyond the source's block (with 3 per tag for alignment padding): room
// for a new description (at most 860 bytes for a 255-byte name), so that replacing it does not
// move a large block.
inline constexpr size_t kIccCopySlack = 1024;

// A copy of `source` sharing its data block until either is changed.
int32_t IccCopyProfile(IccProfile* destination, const IccProfile& source);
// Makes the profile's block its own now (a copy when it shares one, with kIccCopySlack to grow
// by), so that tags can then be changed in place from several threads at once, each touching
// its own. Fails only for want of memory, leaving the profile as it was.
int32_t IccOwnData(IccProfile* profile);
// The same, with the data of the tags `unfilled` (present, each apart from every other tag's or
// the very same bytes) left out of the copy: their bytes are undefined until the caller writes
// each tag's data whole (IccTagDataInPlace), which it must do before anything reads them, the
// profile's serialisation included. A tag that is absent, or whose data partly overlaps
// another's, is copied as IccOwnData copies it. Pages of a large block are then first touched
// when its tags are written, one tag at a time.
int32_t IccOwnDataUnfilled(IccProfile* profile, std::span<const uint32_t> unfilled);
int32_t IccFreeProfile(IccProfile* profile);

bool IccFindTag(const IccProfile& profile, uint32_t signature, uint32_t* size, uint32_t* offset);
// How the data of two tags lie: apart, the very same bytes (one offset, one size), or
// overlapping otherwise (which includes one offset with two sizes).
enum class TagDataRelation { kApart, kSame, kOverlapping };
TagDataRelation IccTagDataRelation(const IccTagEntry& a, const IccTagEntry& b);
// Which tags share data, once for every caller: the positions in `tags`, before `index` and
// rising, of the tags whose data is the very same bytes as that of `tags[index]`; none when it
// is absent.
std::vector<int32_t> IccEarlierSharers(const IccProfile& profile, std::span<const uint32_t> tags,
                                       size_t index);
// A tag's data in place; empty when the tag is absent or lies outside the block. Valid until
// the profile changes.
std::span<const uint8_t> IccTagData(const IccProfile& profile, uint32_t signature);
// The same bytes, to be overwritten in place (the block made the profile's own first: empty
// when that copy cannot be had). Valid until the profile changes or is copied.
std::span<uint8_t> IccTagDataInPlace(IccProfile* profile, uint32_t signature);
int32_t IccGetTagBytes(const IccProfile& profile, uint32_t signature, uint64_t position,
                       uint64_t count, void* destination);
int32_t IccSetTagBytes(IccProfile* profile, uint32_t signature, uint64_t position, uint64_t count,
                       const void* source);
// Gives a tag new data of `newSize` bytes, moving the tags after it. A tag whose data is also,
// wholly or in part, another tag's gets new data of its own at the block's end instead, and
// the other tags keep their bytes.
int32_t IccReplaceTag(IccProfile* profile, uint32_t signature, uint32_t newSize,
                      const void* source);
// Takes a tag out of the profile, with its data unless another tag shares it; the tags after
// it move up. Fails, leaving the profile as it was, for a tag it does not have.
int32_t IccRemoveTag(IccProfile* profile, uint32_t signature);
// Pads the block so that every tag starts on a 4-byte boundary, and sets the header's size to
// what IccSerializeProfile writes.
int32_t IccAlignTags(IccProfile* profile);
bool IccIsKnownClass(const IccProfile& profile);

// The data block starts at the smallest tag offset; without tags, right after the table.
uint32_t IccDataBlockStart(const IccProfile& profile);
// The largest offset + size over all tags minus the block's start.
uint64_t IccDataBlockSize(const IccProfile& profile);
// Where the tag table ends: 132 + 12 x tagCount.
uint64_t IccTagTableEnd(const IccProfile& profile);

}  // namespace vellicor
