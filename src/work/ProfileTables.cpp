#include "work/ProfileTables.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "icc/AtomicFile.h"
#include "icc/DescTag.h"
#include "icc/LutTag.h"
#include "icc/ProfileNames.h"
#include "icc/TagTypes.h"
#include "work/NodeCodec.h"

namespace vellicor {

static_assert(kProposedNameLimit == kPathCapacity - 1,
              "a proposed name must fit the record's output path");

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::string FieldText(const std::array<char, kPathCapacity>& field) {
    return std::string(field.data(), strnlen(field.data(), field.size()));
}

int32_t Fail(AdjustWork* work, int32_t status, std::string reason) {
    work->lastError = std::move(reason);
    return status;
}

int32_t FailLoad(AdjustWork* work, int32_t status, std::string reason) {
    IccFreeProfile(&work->sourceProfile);
    IccFreeProfile(&work->workProfile);
    work->tableCodecs = {};
    work->storedTables = {};
    return Fail(work, status, std::move(reason));
}

// Whether `signature` is one of the device-to-Lab tables the record holds.
bool IsTableSignature(uint32_t signature) {
    return std::find(kDeviceToPcsTags.begin(), kDeviceToPcsTags.end(), signature) !=
           kDeviceToPcsTags.end();
}

// What the header must say of a profile whose tables are adjusted: CMYK in, Lab out, and a
// version whose tag types the reader and the writer know. Anything else is refused before the
// rest of the file is read; a table read as CMYK to Lab from another profile would be written
// back into a profile that no colour system then reads as intended.
bool HeaderIsAdjustable(const IccProfile& header, std::string* reason) {
    if (header.colorSpace != IccSignature("CMYK")) {
        *reason = "the header's colour space field is '" +
                  SignatureText(header.colorSpace, SignatureSpaces::kTrimmed) + "', not 'CMYK'";
        return false;
    }
    if (header.pcs != IccSignature("Lab ") && header.pcs != IccSignature("XYZ ")) {
        *reason = "the header's connection space field is '" +
                  SignatureText(header.pcs, SignatureSpaces::kTrimmed) +
                  "', neither 'Lab' nor 'XYZ'";
        return false;
    }
    const uint32_t major = header.version >> 24;
    if (major != 2 && major != 4) {
        *reason = "the header's version field gives version " + std::to_string(major) + "." +
                  std::to_string((header.version >> 20) & 0xF) + ", not 2 or 4";
        return false;
    }
    return true;
}

// The correction works in L*a*b*; such a profile's tables hold XYZ, converted by the codec.
bool ConnectsThroughXyz(const IccProfile& profile) {
    return profile.pcs == IccSignature("XYZ ");
}

// Where the table's tag data lies against the other tags': shared whole with an earlier
// table (its index), apart (-1), or overlapping something a write would spoil (-2, with a
// reason).
int32_t SharingOf(const IccProfile& profile, int table, std::string* reason) {
    const uint32_t signature = TableSignature(table);
    const IccTagEntry* self = nullptr;
    for (const IccTagEntry& entry : profile.tags) {
        if (entry.signature == signature) {
            self = &entry;
            break;
        }
    }
    // Held by the first of the tables whose data it shares.
    const std::vector<int32_t> sharers =
        IccEarlierSharers(profile, kDeviceToPcsTags, static_cast<size_t>(table));
    if (!sharers.empty()) {
        return sharers.front();
    }
    for (const IccTagEntry& entry : profile.tags) {
        const TagDataRelation relation = IccTagDataRelation(*self, entry);
        if (&entry == self ||
            (IsTableSignature(entry.signature) && relation == TagDataRelation::kSame)) {
            continue;
        }
        if (entry.size > 0 && relation != TagDataRelation::kApart) {
            *reason = "its data overlaps '" +
                      SignatureText(entry.signature, SignatureSpaces::kTrimmed) + "'";
            return -2;
        }
    }
    return -1;
}

// InspectTable, with the layout that was read.
TableInfo InspectLayout(const IccProfile& profile, int table, LutTag* layout) {
    TableInfo info;
    const uint32_t signature = TableSignature(table);
    const std::string name = TableName(table);
    if (!IccFindTag(profile, signature, nullptr, nullptr)) {
        info.reason = "the profile has no " + name + " table";
        return info;
    }
    const std::span<const uint8_t> tag = IccTagData(profile, signature);
    if (tag.size() < 12) {
        info.reason = "the " + name + " table is too short";
        return info;
    }
    info.present = true;
    std::string why;
    const bool parsed = ParseLutTag(tag, signature, layout, &why);
    info.layoutRead = parsed;
    info.type = layout->type;
    info.inputChannels = layout->inputChannels;
    info.outputChannels = layout->outputChannels;
    info.gridPoints = layout->gridPoints;
    info.precision = layout->clutPrecision;
    for (const ToneCurve& curve : layout->inputCurves) {
        info.inputCurvesShaped = info.inputCurvesShaped || !curve.IsIdentity();
    }
    info.outputCurvesShaped = layout->hasMatrix;
    for (const ToneCurve& curve : layout->outputCurves) {
        info.outputCurvesShaped = info.outputCurvesShaped || !curve.IsIdentity();
    }
    if (layout->hasMCurves) {
        for (const ToneCurve& curve : layout->mCurves) {
            info.outputCurvesShaped = info.outputCurvesShaped || !curve.IsIdentity();
        }
    }
    const int32_t sharing = SharingOf(profile, table, &why);
    info.sharedWith = sharing >= 0 ? sharing : -1;
    if (!HeaderIsAdjustable(profile, &info.reason)) {
        return info;
    }
    if (!parsed || sharing == -2) {
        info.reason = why;
        return info;
    }
    if (info.gridPoints > kLargestGridPoints) {
        info.reason = "its grid of " + std::to_string(info.gridPoints) +
                      " points per input is larger than " + std::to_string(kLargestGridPoints);
        return info;
    }
    info.wellFormed = true;
    if (profile.pcs == IccSignature("XYZ ") && layout->type == kLut8Type) {
        info.reason = "an 8-bit table has no encoding of XYZ";
        return info;
    }
    info.reason = WhyNotInvertible(*layout);
    info.adjustable = info.reason.empty();
    return info;
}

size_t NodeCount(int32_t gridPoints) {
    const size_t n = static_cast<size_t>(gridPoints);
    return n * n * n * n;
}

// The write inserts alignment bytes before tags and overwrites the tables' colour tables in
// place. That keeps every other tag intact only when no tag starts inside another's data and a
// table shares its data only with tables. A profile laid out otherwise is refused rather than
// written wrong. The description is left out: it is given new data, and where other tags use
// its old bytes they keep them.
bool TagLayoutIsWritable(const IccProfile& profile, std::string* reason) {
    std::vector<IccTagEntry> entries;
    constexpr uint32_t kDesc = IccSignature("desc");
    std::copy_if(profile.tags.begin(), profile.tags.end(), std::back_inserter(entries),
                 [](const IccTagEntry& entry) { return entry.signature != kDesc; });
    std::sort(entries.begin(), entries.end(),
              [](const IccTagEntry& a, const IccTagEntry& b) { return a.offset < b.offset; });
    uint64_t end = 0;  // of all tags that start before the current group
    uint32_t endOwner = 0;
    for (size_t first = 0; first < entries.size();) {
        size_t last = first;
        uint64_t groupEnd = 0;
        uint32_t groupEndOwner = 0;
        const IccTagEntry* table = nullptr;
        const IccTagEntry* other = nullptr;
        for (; last < entries.size() && entries[last].offset == entries[first].offset; ++last) {
            const IccTagEntry& entry = entries[last];
            if (uint64_t{entry.offset} + entry.size >= groupEnd) {
                groupEnd = uint64_t{entry.offset} + entry.size;
                groupEndOwner = entry.signature;
            }
            if (IsTableSignature(entry.signature)) {
                table = &entry;
            } else {
                other = &entry;
            }
        }
        if (entries[first].offset < end) {
            *reason = "the data of tag '" +
                      SignatureText(entries[first].signature, SignatureSpaces::kTrimmed) +
                      "' at offset " + std::to_string(entries[first].offset) +
                      " begins inside the data of tag '" +
                      SignatureText(endOwner, SignatureSpaces::kTrimmed) + "'";
            return false;
        }
        if (table != nullptr && other != nullptr) {
            *reason = "tag '" + SignatureText(table->signature, SignatureSpaces::kTrimmed) +
                      "' shares its data with '" +
                      SignatureText(other->signature, SignatureSpaces::kTrimmed) + "'";
            return false;
        }
        if (groupEnd > end) {
            end = groupEnd;
            endOwner = groupEndOwner;
        }
        first = last;
    }
    return true;
}

bool SameCurves(std::span<const ToneCurve> a, std::span<const ToneCurve> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ToneCurve& x, const ToneCurve& y) {
                          return x.Samples() == y.Samples() && x.SampleMax() == y.SampleMax();
                      });
}

// Whether two layouts of one tag hold the same curves and matrix.
bool SameParts(const LutTag& a, const LutTag& b) {
    return a.type == b.type && a.clutPrecision == b.clutPrecision && a.clutOffset == b.clutOffset &&
           a.hasMCurves == b.hasMCurves && a.hasMatrix == b.hasMatrix && a.matrix == b.matrix &&
           SameCurves(a.inputCurves, b.inputCurves) && SameCurves(a.mCurves, b.mCurves) &&
           SameCurves(a.outputCurves, b.outputCurves);
}

// Calls `kernel` with the widths of the colour table's codes and of the slot's values as
// compile-time constants, so that the per-node loops it runs carry no width tests.
template <typename Kernel>
void WithWidths(int32_t precision, int32_t valueBytes, Kernel&& kernel) {
    using One = std::integral_constant<int32_t, 1>;
    using Two = std::integral_constant<int32_t, 2>;
    if (precision == 1) {
        valueBytes == 1 ? kernel(One{}, One{}) : kernel(One{}, Two{});
    } else {
        valueBytes == 1 ? kernel(Two{}, One{}) : kernel(Two{}, Two{});
    }
}

int32_t LoadTable(AdjustWork* work, int table) {
    const IccProfile& profile = work->sourceProfile;
    LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
    slot.inputChannels = 0;
    slot.outputChannels = 0;
    slot.gridPoints = 0;
    slot.sharedWith = -1;
    LutTag layout;
    const TableInfo info = InspectLayout(profile, table, &layout);
    if (!info.present && table > 0) {
        // A2B1 and A2B2 are optional: a profile without them has its A2B0 adjusted.
        work->keptTables[static_cast<size_t>(table)] = info.reason;
        return kOk;
    }
    if (!info.present) {
        return FailLoad(work, kProfileCannotRead, info.reason);
    }
    if (!info.adjustable && !info.wellFormed) {
        return FailLoad(work, kProfileCannotRead,
                        std::string(TableName(table)) + " cannot be adjusted: " + info.reason);
    }
    if (!info.adjustable) {
        // A sound table whose curves cannot carry a change back is carried over as it is;
        // the other tables are still adjusted.
        work->keptTables[static_cast<size_t>(table)] = info.reason;
        return kOk;
    }
    if (info.sharedWith >= 0) {
        // Held, corrected and written once, by the table it shares with.
        std::vector<uint8_t>().swap(slot.clut);
        slot.inputChannels = info.inputChannels;
        slot.outputChannels = info.outputChannels;
        slot.gridPoints = info.gridPoints;
        slot.sharedWith = info.sharedWith;
        return kOk;
    }
    // Tables whose curves are the same (often all three) share one codec.
    std::shared_ptr<const NodeCodec> shared;
    for (int earlier = 0; earlier < table && !shared; ++earlier) {
        const std::shared_ptr<const NodeCodec>& other =
            work->tableCodecs[static_cast<size_t>(earlier)];
        if (other && SameParts(other->Layout(), layout)) {
            shared = other;
        }
    }
    if (!shared) {
        auto built = std::make_shared<NodeCodec>(layout, ConnectsThroughXyz(profile));
        built->PrepareEncoding();
        shared = std::move(built);
    }
    work->tableCodecs[static_cast<size_t>(table)] = shared;
    const NodeCodec& codec = *shared;
    if (!SizeTableSlot(work, table, layout.gridPoints, codec.ValueBytes())) {
        return FailLoad(work, kProfileCannotCopy,
                        std::string("not enough memory for the ") + TableName(table) + " table");
    }
    for (size_t i = 0; i < slot.inputTables.size(); ++i) {
        slot.inputTables[i] = layout.inputCurves[i].Samples();
    }
    // Every input curve of one table has the same scale: 255 for lut8, 65535 otherwise.
    slot.inputTableMax = static_cast<int32_t>(layout.inputCurves[0].SampleMax());
    slot.valueMin = codec.ValueMin();
    slot.valueMax = codec.ValueMax();
    slot.smoothWholeTable =
        layout.type == kLut8Type && layout.gridPoints <= kMaxGridPoints && !info.outputCurvesShaped;

    const std::span<const uint8_t> clut =
        IccTagData(profile, TableSignature(table)).subspan(layout.clutOffset, layout.clutBytes);
    const std::span<uint8_t> values(slot.clut);
    const size_t nodes = NodeCount(layout.gridPoints);
    const std::array<NodeCodec::ChannelCoding, 3> channels = codec.Channels();
    if (codec.Tabulated() && layout.clutPrecision == slot.valueBytes &&
        std::all_of(channels.begin(), channels.end(),
                    [](const auto& c) { return c.decoded == nullptr; })) {
        // Every value is its code, in codes as wide as the values: the bytes are the values.
        const size_t bytes = nodes * 3 * static_cast<size_t>(slot.valueBytes);
        std::copy(clut.begin(), clut.begin() + static_cast<std::ptrdiff_t>(bytes), values.begin());
        return kOk;
    }
    if (codec.Tabulated()) {
        // Channel by channel through the codec's tables, held in locals.
        const uint32_t codeMax = codec.CodeMax();
        WithWidths(layout.clutPrecision, slot.valueBytes, [&](auto precision, auto valueBytes) {
            const std::span<const uint8_t> codes = clut;
            const std::span<uint8_t> to = values;
            for (size_t node = 0; node < nodes; ++node) {
                for (size_t ch = 0; ch < 3; ++ch) {
                    const uint16_t* decoded = channels[ch].decoded;
                    const uint32_t code =
                        std::min(LoadClutCode(codes, node * 3 + ch, precision), codeMax);
                    StoreClutCode(to, node * 3 + ch, valueBytes,
                                  decoded == nullptr ? code : uint32_t{decoded[code]});
                }
            }
        });
        return kOk;
    }
    std::array<uint32_t, 3> codes{};
    std::array<int32_t, 3> decoded{};
    for (size_t node = 0; node < nodes; ++node) {
        for (size_t ch = 0; ch < 3; ++ch) {
            codes[ch] = LoadClutCode(clut, node * 3 + ch, layout.clutPrecision);
        }
        codec.Decode(codes, &decoded);
        for (size_t ch = 0; ch < 3; ++ch) {
            StoreClutCode(values, node * 3 + ch, slot.valueBytes,
                          static_cast<uint32_t>(decoded[ch]));
        }
    }
    return kOk;
}

// The layout `table` is written in and the codec that encodes it. False, with a reason, when
// the table cannot be written.
bool PrepareEncoding(const AdjustWork& work, int table, LutTag* layout,
                     std::shared_ptr<const NodeCodec>* codecOut, std::string* reason) {
    const LutSlot& slot = work.lutSlots[static_cast<size_t>(table)];
    const std::string name = TableName(table);
    const TableInfo info = InspectLayout(work.workProfile, table, layout);
    if (!info.adjustable) {
        *reason = name + " cannot be written: " + info.reason;
        return false;
    }
    // The codec the table was loaded with, while the working profile's curves are those it
    // was built from.
    const std::shared_ptr<const NodeCodec>& loaded = work.tableCodecs[static_cast<size_t>(table)];
    if (loaded && SameParts(loaded->Layout(), *layout)) {
        *codecOut = loaded;
    } else {
        auto built = std::make_shared<NodeCodec>(*layout, ConnectsThroughXyz(work.workProfile));
        built->PrepareEncoding();
        *codecOut = std::move(built);
    }
    const NodeCodec& codec = **codecOut;
    if (layout->gridPoints != slot.gridPoints || codec.ValueBytes() != slot.valueBytes ||
        slot.clut.size() < NodeCount(slot.gridPoints) * 3 * static_cast<size_t>(slot.valueBytes)) {
        *reason = "the colour table of " + name + " does not fit its tag";
        return false;
    }
    return true;
}

// Channel by channel: compared as a whole, the three values just stored one by one are read
// back in wider words than they were written in, which stalls every node.
inline bool SameColour(const std::array<int32_t, 3>& a, const std::array<int32_t, 3>& b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The codes a node is written with, from its own codes `codes` (which decode to `before`) and
// the colour it is asked to have: unchanged when the colour is; otherwise the colour encoded,
// where channels are independent only in the channels that changed. True when they changed.
inline bool NodeCodes(const NodeCodec& codec, const std::array<int32_t, 3>& before,
                      const std::array<int32_t, 3>& wanted, std::array<uint32_t, 3>* codes) {
    if (SameColour(before, wanted)) {
        return false;
    }
    std::array<uint32_t, 3> encoded{};
    codec.Encode(wanted, &encoded);
    for (size_t ch = 0; ch < 3; ++ch) {
        if (!codec.Separable() || before[ch] != wanted[ch]) {
            (*codes)[ch] = encoded[ch];
        }
    }
    return true;
}

// The first node whose encoding cannot carry the colour asked of it.
struct Miss {
    bool found = false;
    size_t node = 0;
    size_t channel = 0;
    int32_t miss = 0;
    int32_t tolerance = 0;
};

// The one pass over a table's nodes (below).
template <typename Visit>
Miss CodeNodes(const NodeCodec& coder, const LutTag& layout, int32_t slotValueBytes,
               std::span<const uint8_t> original, std::span<const uint8_t> asked,
               std::span<uint8_t> out, Visit&& visit);

// The slot's node colours, as bytes.
std::span<const uint8_t> SlotValues(const LutSlot& slot) {
    const size_t bytes = NodeCount(slot.gridPoints) * 3 * static_cast<size_t>(slot.valueBytes);
    return std::span<const uint8_t>(slot.clut).first(std::min(bytes, slot.clut.size()));
}

// A fingerprint of the slot's node colours, never 0: four lanes of a multiply-xor hash over
// eight bytes at a time, so that it costs about what reading the bytes does.
uint64_t Fingerprint(const LutSlot& slot) {
    const std::span<const uint8_t> bytes = SlotValues(slot);
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    std::array<uint64_t, 4> lanes{bytes.size(), 1, 2, 3};
    size_t i = 0;
    for (; i + 32 <= bytes.size(); i += 32) {
        for (size_t lane = 0; lane < 4; ++lane) {
            uint64_t word = 0;
            std::memcpy(&word, bytes.data() + i + 8 * lane, sizeof word);
            lanes[lane] = (lanes[lane] ^ word) * kMultiplier;
            lanes[lane] ^= lanes[lane] >> 29;
        }
    }
    uint64_t hash = 0;
    for (; i < bytes.size(); ++i) {
        lanes[0] = (lanes[0] ^ bytes[i]) * kMultiplier;
    }
    for (const uint64_t lane : lanes) {
        hash = (hash ^ lane) * kMultiplier;
        hash ^= hash >> 31;
    }
    return hash | 1;
}

int32_t StoreTable(AdjustWork* work, int table) {
    const LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
    const std::string name = TableName(table);
    if (slot.gridPoints == 0 || slot.sharedWith >= 0) {
        return kOk;  // nothing loaded, or written with the table it shares
    }
    if (slot.clut.empty() && work->storedTables[static_cast<size_t>(table)] != 0) {
        return kOk;  // written, and its values let go since: the table is its codes
    }
    if (!IccFindTag(work->workProfile, TableSignature(table), nullptr, nullptr)) {
        return Fail(work, kProfileCannotWrite, "the profile has no " + name + " table");
    }
    LutTag layout;
    std::shared_ptr<const NodeCodec> codec;
    std::string reason;
    if (!PrepareEncoding(*work, table, &layout, &codec, &reason)) {
        return Fail(work, kProfileCannotWrite, reason);
    }
    // Encoded where the codes lie: each node's codes are read before they are rewritten.
    const std::span<uint8_t> clut =
        LutColourTableInPlace(&work->workProfile, TableSignature(table), layout);
    uint64_t& stored = work->storedTables[static_cast<size_t>(table)];
    if (stored != 0 && clut.size() == layout.clutBytes) {
        // Written already by the pass that told what it wrote: kept as it is while the slot
        // still asks for the same colours; otherwise coded afresh from the codes as loaded, as
        // if that pass had not been.
        if (stored == Fingerprint(slot)) {
            return kOk;
        }
        const std::span<const uint8_t> tag = IccTagData(work->sourceProfile, TableSignature(table));
        if (layout.clutOffset > tag.size() || layout.clutBytes > tag.size() - layout.clutOffset) {
            return Fail(work, kProfileCannotWrite,
                        "the colour table of " + name + " as loaded is no longer held");
        }
        const std::span<const uint8_t> loaded = tag.subspan(layout.clutOffset, layout.clutBytes);
        std::copy(loaded.begin(), loaded.end(), clut.begin());
    }
    stored = 0;
    if (clut.size() != layout.clutBytes) {
        return Fail(work, kProfileCannotWrite,
                    "the colour table of " + name + " does not fit its tag");
    }
    // Misses of the encoding are weighed where the table's change is told, not here.
    CodeNodes(*codec, layout, slot.valueBytes, clut, slot.clut, clut,
              [](size_t, const auto&, const auto&, auto) {});
    return kOk;
}

}  // namespace

namespace {
// Table 0 and 1 as themselves, any other index as the last table.
size_t TableIndex(int table) {
    return table == 0 || table == 1 ? static_cast<size_t>(table) : 2;
}
}  // namespace

uint32_t TableSignature(int table) {
    return kDeviceToPcsTags[TableIndex(table)];
}

const char* TableName(int table) {
    static const std::array<std::string, 3> kNames{SignatureText(kDeviceToPcsTags[0]),
                                                   SignatureText(kDeviceToPcsTags[1]),
                                                   SignatureText(kDeviceToPcsTags[2])};
    return kNames[TableIndex(table)].c_str();
}

TableInfo InspectTable(const IccProfile& profile, int table) {
    LutTag layout;
    return InspectLayout(profile, table, &layout);
}

namespace {

// "node 12 would land 45.20 from its a*, where its encoding resolves 0.02".
std::string MissText(size_t node, size_t channel, int32_t miss, int32_t tolerance,
                     int32_t valueBytes) {
    static constexpr const char* kChannels[] = {"L*", "a*", "b*"};
    // Stored values in CIELAB units: L* 100 per 255 node units, a* and b* one per unit.
    const double unit = (channel == 0 ? 100.0 / 255.0 : 1.0) / (valueBytes == 2 ? 256.0 : 1.0);
    char text[160];
    std::snprintf(text, sizeof text,
                  "node %zu would land %.2f from its %s, where its encoding "
                  "resolves %.2f",
                  node, miss * unit, kChannels[channel], tolerance * unit);
    return text;
}

// The one pass over a table's nodes: reads each node's codes from `original`, encodes the
// colour `asked` of it as the store does, writes the codes that change into `out` (which holds
// the same codes as `original` where it does not change them), decodes what was encoded and
// weighs it against the colour asked for. `visit(node, colour, written)` sees every node's
// colour before and as its written codes decode.
// Whether every channel of a node landed within one of its colour: every tolerance is at least
// one, so such a node needs none weighed.
inline bool LandsNear(const std::array<int32_t, 3>& decoded, const std::array<int32_t, 3>& wanted) {
    bool near = true;
    for (size_t ch = 0; ch < 3; ++ch) {
        near = near && std::abs(decoded[ch] - wanted[ch]) <= 1;
    }
    return near;
}

// The first miss of a changed node that did not land near, as CodeNodes weighs it. Out of line
// and given copies: the common path keeps the node's values in registers.
[[gnu::noinline]] Miss WeighMiss(const NodeCodec& coder, size_t node,
                                 const std::array<uint32_t, 3> codes,
                                 const std::array<int32_t, 3> wanted,
                                 const std::array<int32_t, 3> decoded) {
    // A colour the connection space cannot hold is written as the nearest it holds, as a Lab
    // table's range is: the summary tells what was written.
    if (!coder.Encodable(wanted)) {
        return Miss{};
    }
    const std::array<int32_t, 3> tolerance = coder.Tolerance(codes);
    for (size_t ch = 0; ch < 3; ++ch) {
        const int32_t miss = std::abs(decoded[ch] - wanted[ch]);
        if (miss > tolerance[ch]) {
            return Miss{true, node, ch, miss, tolerance[ch]};
        }
    }
    return Miss{};
}

// CodeNodes for a table whose channels are coded apart through prepared tables: the same codes
// and colours, with the tables and the node's values in locals rather than behind the codec's
// calls, which the byte stores would otherwise make the compiler reload for every channel.
// kDirect: every channel's value is its code (identity curves), so no table is looked up.
template <bool kDirect, typename Visit>
Miss CodeSeparableNodes(const NodeCodec& coder, const LutTag& layout, int32_t slotValueBytes,
                        std::span<const uint8_t> original, std::span<const uint8_t> asked,
                        std::span<uint8_t> out, Visit&& visit) {
    Miss first;
    const size_t nodes = NodeCount(layout.gridPoints);
    const std::array<NodeCodec::ChannelCoding, 3> channels = coder.Channels();
    const uint32_t codeMax = coder.CodeMax();
    const int32_t top = coder.ValueBytes() == 2 ? 0xFFFF : 0xFF;
    const auto decode = [&](size_t ch, uint32_t code) {
        const uint32_t c = std::min(code, codeMax);
        return kDirect || channels[ch].decoded == nullptr ? static_cast<int32_t>(c)
                                                          : int32_t{channels[ch].decoded[c]};
    };
    const auto encode = [&](size_t ch, int32_t value) {
        const int32_t v = std::clamp(value, 0, top);
        return kDirect || channels[ch].encoded == nullptr ? static_cast<uint32_t>(v)
                                                          : uint32_t{channels[ch].encoded[v]};
    };
    WithWidths(layout.clutPrecision, slotValueBytes, [&](auto precision, auto valueBytes) {
        const std::span<const uint8_t> from = original;
        const std::span<const uint8_t> colours = asked;
        const std::span<uint8_t> to = out;
        for (size_t node = 0; node < nodes; ++node) {
            std::array<uint32_t, 3> codes{};
            std::array<int32_t, 3> colour{};
            std::array<int32_t, 3> wanted{};
            for (size_t ch = 0; ch < 3; ++ch) {
                codes[ch] = LoadClutCode(from, node * 3 + ch, precision);
                colour[ch] = decode(ch, codes[ch]);
                wanted[ch] = static_cast<int32_t>(LoadClutCode(colours, node * 3 + ch, valueBytes));
            }
            // Only the channels that changed are encoded anew; an unchanged node keeps its codes.
            const bool changed = !SameColour(colour, wanted);
            std::array<int32_t, 3> decoded = colour;
            if (changed) {
                for (size_t ch = 0; ch < 3; ++ch) {
                    if (colour[ch] != wanted[ch]) {
                        codes[ch] = encode(ch, wanted[ch]);
                    }
                    StoreClutCode(to, node * 3 + ch, precision, codes[ch]);
                    decoded[ch] = decode(ch, codes[ch]);
                }
            }
            visit(node, colour, decoded, valueBytes);
            if (changed && !first.found && !LandsNear(decoded, wanted)) {
                first = WeighMiss(coder, node, codes, wanted, decoded);
            }
        }
    });
    return first;
}

template <typename Visit>
Miss CodeNodes(const NodeCodec& coder, const LutTag& layout, int32_t slotValueBytes,
               std::span<const uint8_t> original, std::span<const uint8_t> asked,
               std::span<uint8_t> out, Visit&& visit) {
    if (coder.Tabulated()) {
        const std::array<NodeCodec::ChannelCoding, 3> channels = coder.Channels();
        const bool direct = std::all_of(channels.begin(), channels.end(),
                                        [](const auto& c) { return c.decoded == nullptr; });
        return direct ? CodeSeparableNodes<true>(coder, layout, slotValueBytes, original, asked,
                                                 out, visit)
                      : CodeSeparableNodes<false>(coder, layout, slotValueBytes, original, asked,
                                                  out, visit);
    }
    Miss first;
    const size_t nodes = NodeCount(layout.gridPoints);
    WithWidths(layout.clutPrecision, slotValueBytes, [&](auto precision, auto valueBytes) {
        std::array<uint32_t, 3> codes{};
        std::array<int32_t, 3> colour{};
        std::array<int32_t, 3> wanted{};
        std::array<int32_t, 3> decoded{};
        for (size_t node = 0; node < nodes; ++node) {
            for (size_t ch = 0; ch < 3; ++ch) {
                codes[ch] = LoadClutCode(original, node * 3 + ch, precision);
                wanted[ch] = static_cast<int32_t>(LoadClutCode(asked, node * 3 + ch, valueBytes));
            }
            coder.Decode(codes, &colour);
            const bool changed = NodeCodes(coder, colour, wanted, &codes);
            if (changed) {
                for (size_t ch = 0; ch < 3; ++ch) {
                    StoreClutCode(out, node * 3 + ch, precision, codes[ch]);
                }
                coder.Decode(codes, &decoded);
            }
            visit(node, colour, changed ? decoded : colour, valueBytes);
            if (changed && !first.found && !LandsNear(decoded, wanted)) {
                first = WeighMiss(coder, node, codes, wanted, decoded);
            }
        }
    });
    return first;
}

// Whether the tag as it will be written (`tag`) reads as any reader will read it, through the
// curves and matrix the codes were encoded for, and carries every node: the first failure a
// tag that cannot be read matters first.
int32_t CheckWritten(int table, std::span<const uint8_t> tag, const LutTag& layout,
                     const Miss& first, int32_t valueBytes, std::string* reason) {
    const std::string name = TableName(table);
    LutTag reread;
    std::string why;
    if (!ParseLutTag(tag, TableSignature(table), &reread, &why)) {
        *reason = name + " would be unreadable once written: " + why;
        return kProfileCannotWrite;
    }
    // Nothing but the colour table may change, so the codes read back through the same
    // curves and matrix they were encoded for.
    if (!SameParts(layout, reread)) {
        *reason = name +
                  " would read differently once written: writing its colour table "
                  "changes its curves";
        return kProfileCannotWrite;
    }
    if (first.found) {
        *reason = name + " cannot carry the change: " +
                  MissText(first.node, first.channel, first.miss, first.tolerance, valueBytes);
        return kProfileCannotWrite;
    }
    return kOk;
}

// Stores a node's decoded colour in a slot's values.
template <typename ValueBytes>
void StoreValues(std::span<uint8_t> values, size_t node, const std::array<int32_t, 3>& colour,
                 ValueBytes valueBytes) {
    for (size_t ch = 0; ch < 3; ++ch) {
        StoreClutCode(values, node * 3 + ch, valueBytes, static_cast<uint32_t>(colour[ch]));
    }
}

// The table's colour table in the profile as it was loaded, when the working profile's still
// holds the same codes; empty otherwise.
std::span<const uint8_t> LoadedCodes(const AdjustWork& work, int table, const LutTag& layout,
                                     std::span<const uint8_t> current) {
    const std::span<const uint8_t> tag = IccTagData(work.sourceProfile, TableSignature(table));
    if (layout.clutOffset > tag.size() || layout.clutBytes > tag.size() - layout.clutOffset) {
        return {};
    }
    const std::span<const uint8_t> loaded = tag.subspan(layout.clutOffset, layout.clutBytes);
    if (loaded.size() != current.size() ||
        !std::equal(loaded.begin(), loaded.end(), current.begin())) {
        return {};
    }
    return loaded;
}

}  // namespace

int32_t ReadBackTable(const AdjustWork& work, int table, LutSlot* written, std::string* reason) {
    const LutSlot& slot = work.lutSlots[static_cast<size_t>(table)];
    *written = slot;
    if (slot.gridPoints == 0 || slot.sharedWith >= 0) {
        return kOk;
    }
    const std::string name = TableName(table);
    try {
        LutTag layout;
        std::shared_ptr<const NodeCodec> codec;
        if (!PrepareEncoding(work, table, &layout, &codec, reason)) {
            return kProfileCannotWrite;
        }
        // The tag as it will be written, read again as any reader will read it.
        const std::span<const uint8_t> tag = IccTagData(work.workProfile, TableSignature(table));
        const std::span<const uint8_t> original = tag.subspan(layout.clutOffset, layout.clutBytes);
        std::vector<uint8_t> rewritten(tag.begin(), tag.end());
        const std::span<uint8_t> out =
            std::span<uint8_t>(rewritten).subspan(layout.clutOffset, layout.clutBytes);
        const std::span<uint8_t> values(written->clut);
        const Miss first = CodeNodes(
            *codec, layout, slot.valueBytes, original, slot.clut, out,
            [&](size_t node, const std::array<int32_t, 3>&, const std::array<int32_t, 3>& decoded,
                auto valueBytes) { StoreValues(values, node, decoded, valueBytes); });
        return CheckWritten(table, rewritten, layout, first, written->valueBytes, reason);
    } catch (const std::bad_alloc&) {
        *reason = "not enough memory to read " + name + " back";
        return kProfileCannotWrite;
    }
}

int32_t WriteTableTelling(AdjustWork* work, int table, WrittenNodeSink sink, void* context,
                          LutSlot* written, std::string* reason) {
    const size_t t = static_cast<size_t>(table);
    const LutSlot& slot = work->lutSlots[t];
    if (written != nullptr) {
        *written = slot;
    }
    if (slot.gridPoints == 0 || slot.sharedWith >= 0) {
        return kOk;
    }
    work->storedTables[t] = 0;
    const std::string name = TableName(table);
    try {
        LutTag layout;
        std::shared_ptr<const NodeCodec> codec;
        if (!PrepareEncoding(*work, table, &layout, &codec, reason)) {
            return kProfileCannotWrite;
        }
        const uint32_t signature = TableSignature(table);
        const std::span<uint8_t> clut =
            LutColourTableInPlace(&work->workProfile, signature, layout);
        if (clut.size() != layout.clutBytes) {
            *reason = "the colour table of " + name + " does not fit its tag";
            return kProfileCannotWrite;
        }
        // Written where the codes lie, from the codes as loaded, which put the table back when
        // the encoding cannot carry the change. A working table whose codes differ from those
        // is coded into a copy and stored later, as it would have been.
        const std::span<const uint8_t> loaded = LoadedCodes(*work, table, layout, clut);
        const bool inPlace = !loaded.empty();
        std::vector<uint8_t> rewritten;
        std::span<uint8_t> out = clut;
        std::span<const uint8_t> original = loaded;
        if (!inPlace) {
            const std::span<const uint8_t> tag = IccTagData(work->workProfile, signature);
            rewritten.assign(tag.begin(), tag.end());
            out = std::span<uint8_t>(rewritten).subspan(layout.clutOffset, layout.clutBytes);
            original = clut;
        }
        const std::span<uint8_t> values =
            written != nullptr ? std::span<uint8_t>(written->clut) : std::span<uint8_t>();
        std::array<WrittenNode, 256> batch;
        size_t batched = 0;
        const Miss first = CodeNodes(*codec, layout, slot.valueBytes, original, slot.clut, out,
                                     [&](size_t node, const std::array<int32_t, 3>& colour,
                                         const std::array<int32_t, 3>& decoded, auto valueBytes) {
                                         if (written != nullptr) {
                                             StoreValues(values, node, decoded, valueBytes);
                                         }
                                         if (SameColour(decoded, colour)) {
                                             return;
                                         }
                                         batch[batched++] = WrittenNode{node, colour, decoded};
                                         if (batched == batch.size()) {
                                             sink(context, batch);
                                             batched = 0;
                                         }
                                     });
        if (batched > 0) {
            sink(context, std::span<const WrittenNode>(batch.data(), batched));
        }
        const std::span<const uint8_t> tag = inPlace ? IccTagData(work->workProfile, signature)
                                                     : std::span<const uint8_t>(rewritten);
        const int32_t status = CheckWritten(table, tag, layout, first, slot.valueBytes, reason);
        if (status != kOk) {
            if (inPlace) {
                std::copy(loaded.begin(), loaded.end(), clut.begin());
            }
            return status;
        }
        if (inPlace) {
            work->storedTables[t] = Fingerprint(slot);
        }
    } catch (const std::bad_alloc&) {
        *reason = "not enough memory to read " + name + " back";
        return kProfileCannotWrite;
    }
    return kOk;
}

namespace {
// The working copy and the slots from `sourceProfile`, once it is read.
int32_t LoadFromSource(AdjustWork* work);
}  // namespace

int32_t LoadProfileTables(AdjustWork* work) {
    IccFreeProfile(&work->sourceProfile);
    IccFreeProfile(&work->workProfile);
    work->tableCodecs = {};
    work->storedTables = {};
    work->keptTables = {};
    work->lastError.clear();
    const std::string path = FieldText(work->inputPath);
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return Fail(work, kProfileCannotOpen, "cannot open " + path + ": " + std::strerror(errno));
    }
    Failure read;
    std::string reason;
    if (IccReadProfile(file.get(), &work->sourceProfile, &read, HeaderIsAdjustable) != kOk) {
        return FailLoad(work, kProfileCannotRead, read.reason);
    }
    if (!TagLayoutIsWritable(work->sourceProfile, &reason)) {
        return FailLoad(work, kProfileCannotRead, reason);
    }
    return LoadFromSource(work);
}

int32_t LoadProfileTablesFromBytes(AdjustWork* work, std::span<const uint8_t> bytes) {
    IccFreeProfile(&work->sourceProfile);
    IccFreeProfile(&work->workProfile);
    work->tableCodecs = {};
    work->storedTables = {};
    work->lastError.clear();
    Failure parsed;
    if (IccParseProfile(bytes, &work->sourceProfile, &parsed) != kOk) {
        return FailLoad(work, kProfileCannotRead, parsed.reason);
    }
    std::string reason;
    if (!HeaderIsAdjustable(work->sourceProfile, &reason) ||
        !TagLayoutIsWritable(work->sourceProfile, &reason)) {
        return FailLoad(work, kProfileCannotRead, reason);
    }
    return LoadFromSource(work);
}

namespace {

int32_t LoadFromSource(AdjustWork* work) {
    if (IccCopyProfile(&work->workProfile, work->sourceProfile) != kOk) {
        return FailLoad(work, kProfileCannotCopy, "out of memory for the working copy");
    }
    try {
        for (int table = 0; table < kTableCount; ++table) {
            const int32_t status = LoadTable(work, table);
            if (status != kOk) {
                return status;
            }
        }
    } catch (const std::bad_alloc&) {
        return FailLoad(work, kProfileCannotCopy, "not enough memory for the tables");
    }
    std::string kept;
    for (int table = 0; table < kTableCount; ++table) {
        const std::string& why = work->keptTables[static_cast<size_t>(table)];
        if (why.empty()) {
            return kOk;
        }
        kept += (kept.empty() ? "" : "; ") + std::string(TableName(table)) +
                " cannot be adjusted: " + why;
    }
    return FailLoad(work, kProfileCannotRead, "no table can be adjusted: " + kept);
}

}  // namespace

int32_t StoreProfileTables(AdjustWork* work) {
    try {
        for (int table = 0; table < kTableCount; ++table) {
            const int32_t status = StoreTable(work, table);
            if (status != kOk) {
                return status;
            }
        }
    } catch (const std::bad_alloc&) {
        return Fail(work, kProfileCannotWrite, "not enough memory to write the tables");
    }
    return kOk;
}

namespace {

// Tags computed from the tables as they were. None of them can be rebuilt exactly from the
// corrected tables: the gamut boundary and the previews were derived from the old tables
// through the profiler's own choices, and the black point from a black the profile does not
// name. Kept, they would describe tables that are no longer there.
constexpr struct {
    const char name[5];
    const char* reason;
} kDescribingTags[] = {
    {"gamt", "it gives the gamut of the tables before the correction"},
    {"pre0", "it previews the perceptual tables before the correction"},
    {"pre1", "it previews the colorimetric tables before the correction"},
    {"pre2", "it previews the saturation tables before the correction"},
    {"bkpt", "it gives the black point of the tables before the correction"},
};

// Whether the write changes any A2B or B2A table.
bool TablesChanged(const AdjustWork& work) {
    for (const uint32_t signature : kTableTags) {
        const std::span<const uint8_t> before = IccTagData(work.sourceProfile, signature);
        const std::span<const uint8_t> after = IccTagData(work.workProfile, signature);
        if (!std::equal(before.begin(), before.end(), after.begin(), after.end())) {
            return true;
        }
    }
    return false;
}

// Leaves out the tags that describe the old tables once the tables changed, and says so; the
// characterisation data stays, with a note. False when the memory for it cannot be had.
bool SettleDescribingTags(AdjustWork* work) {
    if (!TablesChanged(*work)) {
        return true;
    }
    for (const auto& tag : kDescribingTags) {
        const uint32_t signature = IccSignature(tag.name);
        if (!IccFindTag(work->workProfile, signature, nullptr, nullptr)) {
            continue;
        }
        if (IccRemoveTag(&work->workProfile, signature) != kOk) {
            return false;
        }
        work->writeNotes.push_back(std::string(tag.name) + ": left out: " + tag.reason);
    }
    if (IccFindTag(work->workProfile, IccSignature("targ"), nullptr, nullptr)) {
        work->writeNotes.push_back(
            "targ: kept: the characterisation data the tables were made from; the corrected "
            "tables no longer match it exactly");
    }
    return true;
}

}  // namespace

int32_t WriteAdjustedProfile(AdjustWork* work, OnExisting onExisting) {
    work->lastError.clear();
    work->writeNotes.clear();
    const std::string path = FieldText(work->outputPath);
    if (path.empty()) {
        return Fail(work, kProfileCannotCreate, "no output path");
    }
    if (work->workProfile.tags.empty()) {
        return Fail(work, kProfileCannotWrite, "no profile is loaded");
    }
    const uint32_t descSignature = IccSignature("desc");
    if (!IccFindTag(work->workProfile, descSignature, nullptr, nullptr)) {
        return Fail(work, kProfileCannotWrite, "the profile has no description tag");
    }
    const std::string name = CutExtension(FileNamePart(path));
    const bool version4 = (work->workProfile.version >> 24) >= 4;
    const std::vector<uint8_t> desc =
        WriteTextTag(TypeToWrite(descSignature, work->workProfile.version), name);
    if (IccReplaceTag(&work->workProfile, descSignature, static_cast<uint32_t>(desc.size()),
                      desc.data()) != kOk) {
        return Fail(work, kProfileCannotWrite, "the description tag cannot be replaced");
    }
    SetProfileDateTime(&work->workProfile);
    const int32_t stored = StoreProfileTables(work);
    if (stored != kOk) {
        return stored;
    }
    if (!SettleDescribingTags(work)) {
        return Fail(work, kProfileCannotWrite, "out of memory while leaving out the stale tags");
    }
    if (IccAlignTags(&work->workProfile) != kOk) {
        return Fail(work, kProfileCannotWrite, "out of memory while aligning the tags");
    }
    // Written from the profile's own block: a large profile is not copied once more.
    IccFileImage image = IccSerializeInPieces(work->workProfile);
    if (image.head.empty()) {
        return Fail(work, kProfileCannotWrite, "the profile cannot be assembled");
    }
    // An identifier is computed for what is written: always for version 4, which defines it,
    // and for version 2 where the original carried one (zeros there mean none was computed).
    const bool hadId =
        std::any_of(work->sourceProfile.profileId.begin(), work->sourceProfile.profileId.end(),
                    [](uint8_t b) { return b != 0; });
    if (version4 || hadId) {
        IccSetProfileId(&image, IccComputeProfileId(image));
    }
    const std::span<const uint8_t> pieces[] = {image.head, image.block, image.tail};
    std::string reason;
    switch (WriteFileAtomically(path, std::span<const std::span<const uint8_t>>(pieces), onExisting,
                                &reason)) {
        case AtomicWriteResult::kOk:
            break;
        case AtomicWriteResult::kExists:
        case AtomicWriteResult::kCannotCreate:
            return Fail(work, kProfileCannotCreate, reason);
        case AtomicWriteResult::kWriteFailed:
            return Fail(work, kProfileCannotWrite, reason);
    }
    IccFreeProfile(&work->sourceProfile);
    IccFreeProfile(&work->workProfile);
    work->tableCodecs = {};
    work->storedTables = {};
    return kOk;
}

int32_t WriteAdjustedProfileTo(AdjustWork* work, std::string_view path, OnExisting onExisting) {
    if (!SetPathField(&work->outputPath, path)) {
        return Fail(
            work, kProfileCannotCreate,
            "the output path is longer than " + std::to_string(kPathCapacity - 1) + " bytes");
    }
    return WriteAdjustedProfile(work, onExisting);
}

}  // namespace vellicor
