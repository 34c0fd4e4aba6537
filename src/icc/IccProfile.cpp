#include "icc/IccProfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "icc/ByteOrder.h"
#include "icc/Md5.h"

namespace vellicor {
namespace {

// What a stream's buffer grows by at first; it doubles from there up to the header's size.
constexpr uint64_t kStreamChunk = 65536;

void SetReason(std::string* reason, std::string text) {
    if (reason != nullptr) {
        *reason = std::move(text);
    }
}

const IccTagEntry* FindEntry(const IccProfile& profile, uint32_t signature) {
    for (const IccTagEntry& entry : profile.tags) {
        if (entry.signature == signature) {
            return &entry;
        }
    }
    return nullptr;
}

// Where a tag's bytes lie in the data block, or false when the table and the block
// disagree (which a parsed profile never does, but a hand-built one may).
bool TagRange(const IccProfile& profile, const IccTagEntry& entry, uint64_t* begin) {
    const uint64_t start = IccDataBlockStart(profile);
    if (entry.offset < start) {
        return false;
    }
    const uint64_t relative = entry.offset - start;
    if (relative + entry.size > profile.data.size()) {
        return false;
    }
    *begin = relative;
    return true;
}

void DecodeHeader(std::span<const uint8_t> h, IccProfile* p) {
    LoadBe32(h, 0, &p->size);
    LoadBe32(h, 4, &p->cmmType);
    LoadBe32(h, 8, &p->version);
    LoadBe32(h, 12, &p->deviceClass);
    LoadBe32(h, 16, &p->colorSpace);
    LoadBe32(h, 20, &p->pcs);
    for (size_t i = 0; i < p->dateTime.size(); ++i) {
        LoadBe16(h, 24 + 2 * i, &p->dateTime[i]);
    }
    LoadBe32(h, 36, &p->magic);
    LoadBe32(h, 40, &p->platform);
    LoadBe32(h, 44, &p->flags);
    LoadBe32(h, 48, &p->manufacturer);
    LoadBe32(h, 52, &p->model);
    LoadBe32(h, 56, &p->attributes[0]);
    LoadBe32(h, 60, &p->attributes[1]);
    LoadBe32(h, 64, &p->renderingIntent);
    for (size_t i = 0; i < p->illuminant.size(); ++i) {
        uint32_t raw = 0;
        LoadBe32(h, 68 + 4 * i, &raw);
        p->illuminant[i] = static_cast<int32_t>(raw);
    }
    for (size_t i = 0; i < p->profileId.size(); ++i) {
        p->profileId[i] = h[kIccProfileIdOffset + i];
    }
}

// The header's own checks, before anything after it is looked at: a file without the profile
// signature is not a profile at all, whatever else its first bytes say.
bool HeaderIsSound(const IccProfile& header, std::string* reason) {
    if (header.magic != IccSignature("acsp")) {
        SetReason(reason, "the header's signature field is '" + SignatureText(header.magic) +
                              "', not 'acsp': this is not an ICC profile");
        return false;
    }
    if (header.size < kIccMinimumSize) {
        SetReason(reason, "the header's size field gives " + std::to_string(header.size) +
                              " bytes, fewer than a header and a tag count");
        return false;
    }
    if (!IccIsKnownClass(header)) {
        SetReason(reason, "unknown profile class '" + SignatureText(header.deviceClass) + "'");
        return false;
    }
    return true;
}

bool FileHoldsProfile(const IccProfile& header, uint64_t fileBytes, std::string* reason) {
    if (fileBytes < header.size) {
        SetReason(reason, "the header's size field gives " + std::to_string(header.size) +
                              " bytes, but the file holds only " + std::to_string(fileBytes));
        return false;
    }
    return true;
}

// Decodes and checks the tag table of a whole profile (`bytes` ends where the header's size
// says), giving where the tag data starts and how long it is.
bool ParseTagTable(std::span<const uint8_t> bytes, IccProfile* parsed, uint64_t* start,
                   uint64_t* blockSize, std::string* reason) {
    uint32_t count = 0;
    if (!LoadBe32(bytes, kIccHeaderSize, &count)) {
        SetReason(reason, "the profile ends before the tag count");
        return false;
    }
    const uint64_t tableEnd = uint64_t{kIccHeaderSize} + 4 + uint64_t{kIccTagEntrySize} * count;
    if (tableEnd > bytes.size()) {
        SetReason(reason, "the tag table of " + std::to_string(count) +
                              " entries runs past the end of the profile");
        return false;
    }
    std::vector<uint32_t> signatures;
    try {
        parsed->tags.resize(count);
        signatures.reserve(count);
    } catch (const std::bad_alloc&) {
        SetReason(reason, "out of memory for the tag table");
        return false;
    }
    parsed->tagCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        IccTagEntry& entry = parsed->tags[i];
        const uint64_t at = uint64_t{kIccHeaderSize} + 4 + uint64_t{kIccTagEntrySize} * i;
        LoadBe32(bytes, at, &entry.signature);
        LoadBe32(bytes, at + 4, &entry.offset);
        LoadBe32(bytes, at + 8, &entry.size);
        signatures.push_back(entry.signature);
        const std::string name = "tag '" + SignatureText(entry.signature) + "'";
        if (entry.offset < tableEnd) {
            SetReason(reason, name + " at offset " + std::to_string(entry.offset) +
                                  " lies inside the header or the tag table");
            return false;
        }
        if (uint64_t{entry.offset} + entry.size > bytes.size()) {
            SetReason(reason, name + " (offset " + std::to_string(entry.offset) + ", size " +
                                  std::to_string(entry.size) +
                                  ") runs past the end of the profile");
            return false;
        }
    }
    // Every reader finds a tag by its signature: with two entries of one signature, which one
    // is meant is a guess, and a write would change one and carry the other over unchanged.
    std::sort(signatures.begin(), signatures.end());
    if (const auto twice = std::adjacent_find(signatures.begin(), signatures.end());
        twice != signatures.end()) {
        SetReason(reason, "tag '" + SignatureText(*twice) + "' is listed more than once");
        return false;
    }
    // The block is read from where the tags really start: a writer may leave a gap
    // after the tag table, and reading from the table's end would shift every tag.
    *start = IccDataBlockStart(*parsed);
    *blockSize = IccDataBlockSize(*parsed);
    return true;
}

// How many bytes a profile is written as: through its data block, and for version 4 on to the
// next multiple of 4, which that version requires of a profile's length.
uint64_t SerializedLength(const IccProfile& profile) {
    const uint64_t length = uint64_t{IccDataBlockStart(profile)} + profile.data.size();
    if ((profile.version >> 24) >= 4) {
        return (length + 3) / 4 * 4;
    }
    return length;
}

// The block to be changed, the profile's own: a block shared with a copy is copied with the
// room a working copy is made for (a new description and the alignment padding), so that
// neither has to move a large block to a second buffer.
IccBytes& OwnData(IccProfile* profile) {
    return profile->data.Own(kIccCopySlack + 3 * profile->tags.size());
}

// Whether any other tag's data lies, wholly or in part, in this tag's.
bool SharesData(const IccProfile& profile, const IccTagEntry& entry) {
    for (const IccTagEntry& other : profile.tags) {
        if (&other != &entry && IccTagDataRelation(entry, other) != TagDataRelation::kApart) {
            return true;
        }
    }
    return false;
}

// Puts a tag's new data after the block's end, leaving its old bytes to the tags that share
// them.
int32_t GiveOwnData(IccProfile* profile, IccTagEntry* entry, uint32_t newSize, const void* source) {
    const uint32_t start = IccDataBlockStart(*profile);
    const uint64_t offset = uint64_t{start} + profile->data.size();
    if (offset + newSize > 0xFFFFFFFF) {
        return kIccFailed;
    }
    IccBytes* data = nullptr;
    try {
        data = &OwnData(profile);
        const auto* bytes = static_cast<const uint8_t*>(source);
        data->insert(data->end(), bytes, bytes + newSize);
    } catch (const std::bad_alloc&) {
        return kIccFailed;
    }
    entry->offset = static_cast<uint32_t>(offset);
    entry->size = newSize;
    // A tag that began the block leaves bytes before the next tag that no tag uses any more:
    // the block starts at its first tag.
    const uint32_t unused = IccDataBlockStart(*profile) - start;
    data->erase(data->begin(), data->begin() + unused);
    return kOk;
}

void EncodeHeader(const IccProfile& p, std::span<uint8_t> h) {
    StoreBe32(h, 0, p.size);
    StoreBe32(h, 4, p.cmmType);
    StoreBe32(h, 8, p.version);
    StoreBe32(h, 12, p.deviceClass);
    StoreBe32(h, 16, p.colorSpace);
    StoreBe32(h, 20, p.pcs);
    for (size_t i = 0; i < p.dateTime.size(); ++i) {
        StoreBe16(h, 24 + 2 * i, p.dateTime[i]);
    }
    StoreBe32(h, 36, p.magic);
    StoreBe32(h, 40, p.platform);
    StoreBe32(h, 44, p.flags);
    StoreBe32(h, 48, p.manufacturer);
    StoreBe32(h, 52, p.model);
    StoreBe32(h, 56, p.attributes[0]);
    StoreBe32(h, 60, p.attributes[1]);
    StoreBe32(h, 64, p.renderingIntent);
    for (size_t i = 0; i < p.illuminant.size(); ++i) {
        StoreBe32(h, 68 + 4 * i, static_cast<uint32_t>(p.illuminant[i]));
    }
    // Bytes 80-127 (creator, identifier, reserved) are not held and stay zero.
}

}  // namespace

uint64_t IccTagTableEnd(const IccProfile& profile) {
    return uint64_t{kIccHeaderSize} + 4 + uint64_t{kIccTagEntrySize} * profile.tags.size();
}

uint32_t IccDataBlockStart(const IccProfile& profile) {
    if (profile.tags.empty()) {
        return static_cast<uint32_t>(IccTagTableEnd(profile));
    }
    uint32_t start = profile.tags.front().offset;
    for (const IccTagEntry& entry : profile.tags) {
        start = std::min(start, entry.offset);
    }
    return start;
}

uint64_t IccDataBlockSize(const IccProfile& profile) {
    if (profile.tags.empty()) {
        return 0;
    }
    uint64_t end = 0;
    for (const IccTagEntry& entry : profile.tags) {
        end = std::max(end, uint64_t{entry.offset} + entry.size);
    }
    return end - IccDataBlockStart(profile);
}

bool IccIsKnownClass(const IccProfile& profile) {
    static constexpr std::array<uint32_t, 7> kClasses = {
        IccSignature("abst"), IccSignature("link"), IccSignature("mntr"), IccSignature("nmcl"),
        IccSignature("prtr"), IccSignature("scnr"), IccSignature("spac")};
    return std::find(kClasses.begin(), kClasses.end(), profile.deviceClass) != kClasses.end();
}

namespace {

int32_t ParseProfile(std::span<const uint8_t> bytes, IccProfile* profile, std::string* reason) {
    IccFreeProfile(profile);
    if (bytes.size() < kIccHeaderSize) {
        SetReason(reason, "the file is shorter than the 128-byte profile header");
        return kIccFailed;
    }
    IccProfile parsed;
    DecodeHeader(bytes.first(kIccHeaderSize), &parsed);
    if (!HeaderIsSound(parsed, reason) || !FileHoldsProfile(parsed, bytes.size(), reason)) {
        return kIccFailed;
    }
    const std::span<const uint8_t> whole = bytes.first(parsed.size);
    uint64_t start = 0;
    uint64_t blockSize = 0;
    if (!ParseTagTable(whole, &parsed, &start, &blockSize, reason)) {
        return kIccFailed;
    }
    try {
        parsed.data = IccBytes(whole.begin() + static_cast<std::ptrdiff_t>(start),
                               whole.begin() + static_cast<std::ptrdiff_t>(start + blockSize));
    } catch (const std::bad_alloc&) {
        SetReason(reason, "out of memory for the tag data");
        return kIccFailed;
    }
    *profile = std::move(parsed);
    return kOk;
}

// Into either a caller's vector or a block's own storage, which the bytes then become.
template <typename Bytes>
int32_t ReadProfileBytes(std::FILE* file, Bytes* out, std::string* reason, IccHeaderCheck check,
                         IccProfile* header) {
    out->clear();
    if (file == nullptr) {
        SetReason(reason, "no file");
        return kIccFailed;
    }
    std::array<uint8_t, kIccHeaderSize> head{};
    const size_t got = std::fread(head.data(), 1, head.size(), file);
    if (std::ferror(file) != 0) {
        SetReason(reason, "the file cannot be read");
        return kIccFailed;
    }
    if (got < head.size()) {
        SetReason(reason, "the file is shorter than the 128-byte profile header");
        return kIccFailed;
    }
    IccProfile parsed;
    DecodeHeader(head, &parsed);
    if (!HeaderIsSound(parsed, reason) || (check != nullptr && !check(parsed, reason))) {
        return kIccFailed;
    }
    // A regular file too short for its header's size is refused before the buffer is had; a
    // stream can only be read until it ends, so its buffer grows with what arrives, never past
    // the header's size: what follows the profile on a stream is not read.
    struct stat status {};
    const bool regular = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    if (regular) {
        const off_t position = ftello(file);
        const uint64_t left =
            position >= 0 && status.st_size >= position ? uint64_t(status.st_size - position) : 0;
        if (!FileHoldsProfile(parsed, kIccHeaderSize + left, reason)) {
            return kIccFailed;
        }
    }
    Bytes bytes;
    try {
        bytes.reserve(regular ? parsed.size : kStreamChunk);
        bytes.assign(head.begin(), head.end());
        while (bytes.size() < parsed.size) {
            const size_t have = bytes.size();
            const uint64_t grown =
                regular ? parsed.size : std::max<uint64_t>(2 * have, kStreamChunk);
            bytes.resize(static_cast<size_t>(std::min<uint64_t>(parsed.size, grown)));
            const size_t wanted = bytes.size() - have;
            const size_t read = std::fread(bytes.data() + have, 1, wanted, file);
            if (read < wanted) {
                bytes.resize(have + read);
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        SetReason(reason,
                  "out of memory for the profile's " + std::to_string(parsed.size) + " bytes");
        return kIccFailed;
    }
    if (std::ferror(file) != 0) {
        SetReason(reason, "the file cannot be read");
        return kIccFailed;
    }
    if (!FileHoldsProfile(parsed, bytes.size(), reason)) {
        return kIccFailed;
    }
    if (header != nullptr) {
        *header = std::move(parsed);
    }
    *out = std::move(bytes);
    return kOk;
}

int32_t ReadProfile(std::FILE* file, IccProfile* profile, std::string* reason,
                    IccHeaderCheck check) {
    IccFreeProfile(profile);
    IccProfile parsed;
    IccBytes bytes;
    if (ReadProfileBytes(file, &bytes, reason, check, &parsed) != kOk) {
        return kIccFailed;
    }
    uint64_t start = 0;
    uint64_t blockSize = 0;
    if (!ParseTagTable(bytes, &parsed, &start, &blockSize, reason)) {
        return kIccFailed;
    }
    // The bytes as read become the tag data: moved down in place, never copied.
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
    bytes.resize(static_cast<size_t>(blockSize));
    parsed.data = std::move(bytes);
    *profile = std::move(parsed);
    return kOk;
}

int32_t ReadProfileFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* reason,
                        IccHeaderCheck check) {
    bytes->clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        SetReason(reason, "cannot open " + path + ": " + std::strerror(errno));
        return kIccFailed;
    }
    const int32_t status = ReadProfileBytes(file, bytes, reason, check, nullptr);
    std::fclose(file);
    return status;
}

// The readers above leave their cause in a string as the header checks do; the carrier takes
// it at the door.
int32_t Carried(int32_t status, std::string* reason, Failure* failure) {
    return status == kOk ? kOk : Fail(failure, status, std::move(*reason));
}

}  // namespace

int32_t IccParseProfile(std::span<const uint8_t> bytes, IccProfile* profile, Failure* failure) {
    std::string reason;
    const int32_t status = ParseProfile(bytes, profile, &reason);
    return Carried(status, &reason, failure);
}

int32_t IccReadProfileBytes(std::FILE* file, std::vector<uint8_t>* bytes, Failure* failure,
                            IccHeaderCheck check, IccProfile* header) {
    std::string reason;
    const int32_t status = ReadProfileBytes(file, bytes, &reason, check, header);
    return Carried(status, &reason, failure);
}

int32_t IccReadProfile(std::FILE* file, IccProfile* profile, Failure* failure,
                       IccHeaderCheck check) {
    std::string reason;
    const int32_t status = ReadProfile(file, profile, &reason, check);
    return Carried(status, &reason, failure);
}

int32_t IccReadProfileFile(const std::string& path, std::vector<uint8_t>* bytes, Failure* failure,
                           IccHeaderCheck check) {
    std::string reason;
    const int32_t status = ReadProfileFile(path, bytes, &reason, check);
    return Carried(status, &reason, failure);
}

IccFileImage IccSerializeInPieces(const IccProfile& profile) {
    const uint64_t tableEnd = IccTagTableEnd(profile);
    const uint64_t start = IccDataBlockStart(profile);
    if (profile.tagCount != profile.tags.size() || start < tableEnd ||
        IccDataBlockSize(profile) != profile.data.size()) {
        return {};
    }
    const uint64_t length = SerializedLength(profile);
    if (length > 0xFFFFFFFF) {
        return {};
    }
    IccFileImage image;
    try {
        image.head.assign(static_cast<size_t>(start), 0);
        image.tail.assign(static_cast<size_t>(length - start - profile.data.size()), 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    std::span<uint8_t> bytes(image.head);
    EncodeHeader(profile, bytes.first(kIccHeaderSize));
    // The size field is what is written, whatever the profile was read with.
    StoreBe32(bytes, 0, static_cast<uint32_t>(length));
    StoreBe32(bytes, kIccHeaderSize, profile.tagCount);
    for (size_t i = 0; i < profile.tags.size(); ++i) {
        const uint64_t at = uint64_t{kIccHeaderSize} + 4 + uint64_t{kIccTagEntrySize} * i;
        StoreBe32(bytes, at, profile.tags[i].signature);
        StoreBe32(bytes, at + 4, profile.tags[i].offset);
        StoreBe32(bytes, at + 8, profile.tags[i].size);
    }
    // Any gap between the table and the block, and a version 4 profile's end padding, are
    // written as zeros, so every offset in the table stays true.
    image.block = profile.data;
    return image;
}

std::array<uint8_t, 16> IccComputeProfileId(const IccFileImage& image) {
    if (image.head.size() < kIccHeaderSize) {
        return {};
    }
    std::array<uint8_t, kIccHeaderSize> header{};
    std::copy_n(image.head.begin(), header.size(), header.begin());
    constexpr size_t kFlagsOffset = 44;
    constexpr size_t kIntentOffset = 64;
    std::fill_n(header.begin() + kFlagsOffset, 4, 0);
    std::fill_n(header.begin() + kIntentOffset, 4, 0);
    std::fill_n(header.begin() + kIccProfileIdOffset, 16, 0);
    Md5 md5;
    md5.Add(header);
    md5.Add(std::span<const uint8_t>(image.head).subspan(kIccHeaderSize));
    md5.Add(image.block);
    md5.Add(image.tail);
    return md5.Finish();
}

void IccSetProfileId(IccFileImage* image, const std::array<uint8_t, 16>& id) {
    if (image->head.size() >= kIccHeaderSize) {
        std::copy(id.begin(), id.end(), image->head.begin() + kIccProfileIdOffset);
    }
}

std::vector<uint8_t> IccSerializeProfile(const IccProfile& profile) {
    const IccFileImage image = IccSerializeInPieces(profile);
    if (image.head.empty()) {
        return {};
    }
    std::vector<uint8_t> out;
    try {
        out.reserve(image.head.size() + image.block.size() + image.tail.size());
    } catch (const std::bad_alloc&) {
        return {};
    }
    out.insert(out.end(), image.head.begin(), image.head.end());
    out.insert(out.end(), image.block.begin(), image.block.end());
    out.insert(out.end(), image.tail.begin(), image.tail.end());
    return out;
}

int32_t IccCopyProfile(IccProfile* destination, const IccProfile& source) {
    try {
        IccProfile copy;
        // The header goes through its encoding, which carries every field the profile holds.
        std::array<uint8_t, kIccHeaderSize> header{};
        EncodeHeader(source, header);
        DecodeHeader(header, &copy);
        copy.tagCount = source.tagCount;
        copy.tags = source.tags;
        // Shared until either changes it (IccBlock::Own copies it then, with room to grow).
        copy.data = source.data;
        *destination = std::move(copy);
    } catch (const std::bad_alloc&) {
        return kIccFailed;
    }
    return kOk;
}

int32_t IccOwnData(IccProfile* profile) {
    try {
        OwnData(profile);
    } catch (const std::bad_alloc&) {
        return kIccFailed;
    }
    return kOk;
}

int32_t IccOwnDataUnfilled(IccProfile* profile, std::span<const uint32_t> unfilled) {
    const uint32_t start = IccDataBlockStart(*profile);
    std::vector<IccBlock::Range> ranges;
    try {
        for (const uint32_t signature : unfilled) {
            const IccTagEntry* entry = FindEntry(*profile, signature);
            if (entry == nullptr || entry->offset < start ||
                uint64_t{entry->offset} + entry->size > uint64_t{start} + profile->data.size()) {
                continue;
            }
            const bool apart = std::all_of(
                profile->tags.begin(), profile->tags.end(), [&](const IccTagEntry& other) {
                    return IccTagDataRelation(*entry, other) != TagDataRelation::kOverlapping;
                });
            if (apart) {
                ranges.push_back({entry->offset - start, entry->offset - start + entry->size});
            }
        }
        std::sort(
            ranges.begin(), ranges.end(),
            [](const IccBlock::Range& a, const IccBlock::Range& b) { return a.begin < b.begin; });
        profile->data.Own(kIccCopySlack + 3 * profile->tags.size(), ranges);
    } catch (const std::bad_alloc&) {
        return kIccFailed;
    }
    return kOk;
}

int32_t IccFreeProfile(IccProfile* profile) {
    std::vector<IccTagEntry>().swap(profile->tags);
    profile->data = IccBlock();
    profile->tagCount = 0;
    return kOk;
}

bool IccFindTag(const IccProfile& profile, uint32_t signature, uint32_t* size, uint32_t* offset) {
    const IccTagEntry* entry = FindEntry(profile, signature);
    if (entry == nullptr) {
        return false;
    }
    if (size != nullptr) {
        *size = entry->size;
    }
    if (offset != nullptr) {
        *offset = entry->offset;
    }
    return true;
}

std::span<const uint8_t> IccTagData(const IccProfile& profile, uint32_t signature) {
    const IccTagEntry* entry = FindEntry(profile, signature);
    uint64_t begin = 0;
    if (entry == nullptr || !TagRange(profile, *entry, &begin)) {
        return {};
    }
    return std::span<const uint8_t>(profile.data).subspan(begin, entry->size);
}

std::span<uint8_t> IccTagDataInPlace(IccProfile* profile, uint32_t signature) {
    const IccTagEntry* entry = FindEntry(*profile, signature);
    uint64_t begin = 0;
    if (entry == nullptr || !TagRange(*profile, *entry, &begin)) {
        return {};
    }
    try {
        return std::span<uint8_t>(OwnData(profile)).subspan(begin, entry->size);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

int32_t IccGetTagBytes(const IccProfile& profile, uint32_t signature, uint64_t position,
                       uint64_t count, void* destination) {
    const IccTagEntry* entry = FindEntry(profile, signature);
    uint64_t begin = 0;
    if (entry == nullptr || !TagRange(profile, *entry, &begin) || position > entry->size ||
        count > entry->size - position) {
        return kIccFailed;
    }
    std::copy_n(profile.data.begin() + static_cast<long>(begin + position), count,
                static_cast<uint8_t*>(destination));
    return kOk;
}

int32_t IccSetTagBytes(IccProfile* profile, uint32_t signature, uint64_t position, uint64_t count,
                       const void* source) {
    const IccTagEntry* entry = FindEntry(*profile, signature);
    uint64_t begin = 0;
    if (entry == nullptr || !TagRange(*profile, *entry, &begin) || position > entry->size ||
        count > entry->size - position) {
        return kIccFailed;
    }
    try {
        std::copy_n(static_cast<const uint8_t*>(source), count,
                    OwnData(profile).begin() + static_cast<long>(begin + position));
    } catch (const std::bad_alloc&) {
        return kIccFailed;
    }
    return kOk;
}

int32_t IccRemoveTag(IccProfile* profile, uint32_t signature) {
    const auto found = std::find_if(
        profile->tags.begin(), profile->tags.end(),
        [signature](const IccTagEntry& entry) { return entry.signature == signature; });
    if (found == profile->tags.end()) {
        return kIccFailed;
    }
    IccBytes* own = nullptr;
    try {
        own = &OwnData(profile);
    } catch (const std::bad_alloc&) {
        return kIccFailed;
    }
    // Emptied in place first, so the tags after it close up; shared data stays for the others.
    static constexpr uint8_t kNothing = 0;
    if (!SharesData(*profile, *found) && found->size > 0 &&
        IccReplaceTag(profile, signature, 0, &kNothing) != kOk) {
        return kIccFailed;
    }
    const uint32_t blockStart = IccDataBlockStart(*profile);
    profile->tags.erase(std::find_if(
        profile->tags.begin(), profile->tags.end(),
        [signature](const IccTagEntry& entry) { return entry.signature == signature; }));
    profile->tagCount = static_cast<uint32_t>(profile->tags.size());
    // The block starts at its first tag: bytes before it now belong to no tag.
    const uint32_t newStart = IccDataBlockStart(*profile);
    // Made the profile's own before the first change below, which cannot then fail.
    IccBytes& data = *own;
    if (!profile->tags.empty() && newStart > blockStart) {
        const size_t unused = std::min<size_t>(newStart - blockStart, data.size());
        data.erase(data.begin(), data.begin() + static_cast<long>(unused));
    }
    // Nor do bytes after the last tag (its padding, when the last tag went).
    const uint64_t blockSize = IccDataBlockSize(*profile);
    if (blockSize < data.size()) {
        data.resize(static_cast<size_t>(blockSize));
    }
    return kOk;
}

int32_t IccReplaceTag(IccProfile* profile, uint32_t signature, uint32_t newSize,
                      const void* source) {
    IccTagEntry* entry = nullptr;
    for (IccTagEntry& candidate : profile->tags) {
        if (candidate.signature == signature) {
            entry = &candidate;
            break;
        }
    }
    uint64_t begin = 0;
    if (entry == nullptr || !TagRange(*profile, *entry, &begin)) {
        return kIccFailed;
    }
    if (SharesData(*profile, *entry)) {
        return GiveOwnData(profile, entry, newSize, source);
    }
    IccBytes* own = nullptr;
    try {
        own = &OwnData(profile);
    } catch (const std::bad_alloc&) {
        return kIccFailed;
    }
    const uint32_t oldSize = entry->size;
    const uint32_t offset = entry->offset;
    if (newSize != oldSize) {
        const int64_t change = int64_t{newSize} - int64_t{oldSize};
        for (const IccTagEntry& other : profile->tags) {
            if (other.offset > offset && int64_t{other.offset} + change > int64_t{0xFFFFFFFF}) {
                return kIccFailed;
            }
        }
        // Moved inside the block's own buffer: a large profile is never held twice. The copy
        // made for the work leaves room for this, so the buffer does not move either.
        IccBytes& data = *own;
        const size_t tailBegin = static_cast<size_t>(begin) + oldSize;
        const size_t tailSize = data.size() - tailBegin;
        if (newSize > oldSize) {
            try {
                // Exactly what is needed when there is no room: a grown block is not doubled.
                data.reserve(data.size() + (newSize - oldSize));
                data.resize(data.size() + (newSize - oldSize));
            } catch (const std::bad_alloc&) {
                return kIccFailed;
            }
            std::copy_backward(data.begin() + static_cast<long>(tailBegin),
                               data.begin() + static_cast<long>(tailBegin + tailSize), data.end());
        } else {
            std::copy(data.begin() + static_cast<long>(tailBegin), data.end(),
                      data.begin() + static_cast<long>(begin + newSize));
            data.resize(data.size() - (oldSize - newSize));
        }
        for (IccTagEntry& other : profile->tags) {
            if (other.offset > offset) {
                other.offset = static_cast<uint32_t>(int64_t{other.offset} + change);
            }
        }
        entry->size = newSize;
    }
    std::copy_n(static_cast<const uint8_t*>(source), newSize,
                own->begin() + static_cast<long>(begin));
    return kOk;
}

int32_t IccAlignTags(IccProfile* profile) {
    // Tags are aligned in the order of their data, not of the table: padding inserted before a
    // tag moves every tag after it, so aligning a later tag first would see it moved off its
    // boundary again. One pass over the distinct offsets finds every tag's new place; the bytes
    // then move inside the block's own buffer, last segment first, so a large profile is never
    // held twice and the work stays linear in the block however many tags a profile lists.
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> moved;
    std::vector<uint64_t> blockShift;  // padding inserted into the block up to each segment
    const uint32_t start = IccDataBlockStart(*profile);
    try {
        offsets.reserve(profile->tags.size());
        for (const IccTagEntry& entry : profile->tags) {
            offsets.push_back(entry.offset);
        }
        std::sort(offsets.begin(), offsets.end());
        offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
        moved.resize(offsets.size());
        blockShift.resize(offsets.size());
    } catch (const std::bad_alloc&) {
        return kIccFailed;
    }
    uint64_t shift = 0;
    uint64_t inserted = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] - start > profile->data.size()) {
            return kIccFailed;
        }
        const uint64_t now = offsets[i] + shift;
        if (now % 4 != 0) {
            const uint64_t pad = 4 - now % 4;
            // At the block's start the padding goes into the gap after the tag table.
            if (offsets[i] != start) {
                inserted += pad;
            }
            shift += pad;
        }
        if (offsets[i] + shift > 0xFFFFFFFF) {
            return kIccFailed;
        }
        moved[i] = static_cast<uint32_t>(offsets[i] + shift);
        blockShift[i] = inserted;
    }
    const size_t oldSize = profile->data.size();
    if (inserted > 0) {
        IccBytes* own = nullptr;
        try {
            own = &OwnData(profile);
            own->reserve(oldSize + static_cast<size_t>(inserted));
            own->resize(oldSize + static_cast<size_t>(inserted));
        } catch (const std::bad_alloc&) {
            return kIccFailed;
        }
        IccBytes& data = *own;
        // Segment i runs from its tag's old place to the next distinct offset (the last to
        // the block's end) and moves by the padding inserted up to it; the bytes it leaves
        // before it are that padding.
        for (size_t i = offsets.size(); i-- > 0;) {
            const size_t from = offsets[i] - start;
            const size_t to = i + 1 < offsets.size() ? offsets[i + 1] - start : oldSize;
            const size_t by = static_cast<size_t>(blockShift[i]);
            if (by == 0) {
                break;
            }
            std::copy_backward(data.begin() + static_cast<long>(from),
                               data.begin() + static_cast<long>(to),
                               data.begin() + static_cast<long>(to + by));
            const size_t previousBy = i > 0 ? static_cast<size_t>(blockShift[i - 1]) : 0;
            std::fill(data.begin() + static_cast<long>(from + previousBy),
                      data.begin() + static_cast<long>(from + by), 0);
        }
    }
    for (IccTagEntry& entry : profile->tags) {
        const auto at = std::lower_bound(offsets.begin(), offsets.end(), entry.offset);
        entry.offset = moved[static_cast<size_t>(at - offsets.begin())];
    }
    const uint64_t length = SerializedLength(*profile);
    if (length > 0xFFFFFFFF) {
        return kIccFailed;
    }
    profile->size = static_cast<uint32_t>(length);
    return kOk;
}

std::string SignatureText(uint32_t signature, SignatureSpaces spaces) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((signature >> shift) & 0xFF);
        text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    while (spaces == SignatureSpaces::kTrimmed && !text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

TagDataRelation IccTagDataRelation(const IccTagEntry& a, const IccTagEntry& b) {
    if (a.offset == b.offset) {
        return a.size == b.size ? TagDataRelation::kSame : TagDataRelation::kOverlapping;
    }
    const uint64_t aEnd = uint64_t{a.offset} + a.size;
    const uint64_t bEnd = uint64_t{b.offset} + b.size;
    return b.offset < aEnd && a.offset < bEnd ? TagDataRelation::kOverlapping
                                              : TagDataRelation::kApart;
}

std::vector<int32_t> IccEarlierSharers(const IccProfile& profile, std::span<const uint32_t> tags,
                                       size_t index) {
    std::vector<int32_t> sharers;
    const IccTagEntry* self = index < tags.size() ? FindEntry(profile, tags[index]) : nullptr;
    if (self == nullptr) {
        return sharers;
    }
    for (size_t earlier = 0; earlier < index; ++earlier) {
        const IccTagEntry* other = FindEntry(profile, tags[earlier]);
        if (other != nullptr && IccTagDataRelation(*self, *other) == TagDataRelation::kSame) {
            sharers.push_back(static_cast<int32_t>(earlier));
        }
    }
    return sharers;
}

IccBytes& IccBlock::Own(size_t room, std::span<const Range> unfilled) {
    if (!bytes_) {
        bytes_ = std::make_shared<IccBytes>();
    } else if (bytes_.use_count() > 1) {
        auto copy = std::make_shared<IccBytes>();
        copy->reserve(bytes_->size() + room);
        copy->resize(bytes_->size());
        size_t from = 0;
        const auto copyTo = [&](size_t to) {
            if (to > from) {
                std::memcpy(copy->data() + from, bytes_->data() + from, to - from);
            }
        };
        for (const Range& range : unfilled) {
            copyTo(std::min(range.begin, copy->size()));
            from = std::max(from, std::min(range.end, copy->size()));
        }
        copyTo(copy->size());
        bytes_ = std::move(copy);
    }
    return *bytes_;
}

}  // namespace vellicor
