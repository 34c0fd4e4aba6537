// Lab-to-device tables read for following, the device-to-Lab tables read for lookups, and a
// followed colour table written back: each table type through its own encoding and curves.

#include "work/B2ATables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/ProfileTestSupport.h"
#include "work/ProfileTables.h"

namespace vellicor {
namespace {

using fixtures::GeneratorOptions;
using fixtures::TableType;

IccProfile Parsed(const GeneratorOptions& options) {
    IccProfile profile;
    EXPECT_EQ(IccParseProfile(fixtures::GenerateProfile(options), &profile), kOk);
    return profile;
}

GeneratorOptions WithB2A(TableType type) {
    GeneratorOptions options;
    options.tableType = type;
    options.gridPoints = 5;
    options.b2aGridPoints = 9;
    return options;
}

TEST(B2ATablesTest, EachTypeReadsBackTheSeparationAtItsNodes) {
    for (const TableType type : {TableType::kLut8, TableType::kLut16, TableType::kLutAtoB}) {
        SCOPED_TRACE(static_cast<int>(type));
        const IccProfile profile = Parsed(WithB2A(type));
        for (int table = 0; table < kTableCount; ++table) {
            ASSERT_TRUE(HasB2ATable(profile, table));
            std::string reason;
            const std::optional<LabToDevice> b2a = ReadB2ATable(profile, table, &reason);
            ASSERT_TRUE(b2a) << reason;
            EXPECT_TRUE(b2a->WhyNot().empty()) << b2a->WhyNot();
            ASSERT_EQ(b2a->GridPoints(), 9);
            EXPECT_EQ(b2a->Codes().size(), b2a->Layout().clutBytes);
            // One code of the table's precision, and the rounding of the Lab the node is at.
            const double step = type == TableType::kLut8 ? 1.5 / 255 : 2.0 / 65535 + 2e-3;
            for (const auto& node :
                 {std::array<int32_t, 3>{0, 4, 4}, {4, 4, 4}, {6, 2, 7}, {8, 4, 4}, {3, 8, 1}}) {
                const LabValues lab = b2a->NodeLab(node[0], node[1], node[2]);
                const InkValues inks = b2a->InksOf(b2a->ValuesAt(lab));
                const std::array<double, 4> model = fixtures::ModelSeparation(lab, table);
                for (size_t ch = 0; ch < 4; ++ch) {
                    EXPECT_NEAR(inks[ch], model[ch], step)
                        << "node " << node[0] << node[1] << node[2] << ", ink " << ch;
                }
            }
        }
    }
}

// The codec of A2B `table` as a load builds it.
std::shared_ptr<const NodeCodec> CodecOf(const IccProfile& profile, int table) {
    LutTag layout;
    std::string why;
    const uint32_t signature = TableSignature(table);
    if (!ParseLutTag(IccTagData(profile, signature), signature, &layout, &why)) {
        return nullptr;
    }
    return std::make_shared<NodeCodec>(layout);
}

TEST(B2ATablesTest, TheOriginalDeviceToLabTableLooksUpItsOwnNodes) {
    for (const TableType type : {TableType::kLut8, TableType::kLut16, TableType::kLutAtoB}) {
        SCOPED_TRACE(static_cast<int>(type));
        const IccProfile profile = Parsed(WithB2A(type));
        const std::shared_ptr<const NodeCodec> codec = CodecOf(profile, 1);
        ASSERT_TRUE(codec);
        EXPECT_FALSE(OriginalA2B::Read(profile, 1, nullptr));
        const std::optional<OriginalA2B> a2b = OriginalA2B::Read(profile, 1, codec);
        ASSERT_TRUE(a2b);
        ASSERT_EQ(a2b->GridPoints(), 5);
        ASSERT_EQ(a2b->NodeCount(), 625u);
        // Into the first three values a node: the one past them is left as it was.
        std::vector<float> lab(a2b->NodeCount() * 3 + 1, -999.0f);
        a2b->DecodeLab(lab);
        EXPECT_EQ(lab.back(), -999.0f);
        const DeviceToLabLookup lookup(a2b->GridPoints(), lab, &a2b->InputCurves());
        ASSERT_TRUE(lookup.Usable());
        for (const auto& inks : {std::array<double, 4>{0, 0, 0, 0},
                                 {0.25, 0.5, 0.75, 0},
                                 {1, 1, 1, 1},
                                 {0, 0.75, 0.25, 0.5}}) {
            const std::array<double, 3> got = lookup(inks);
            const std::array<double, 3> want =
                fixtures::PrinterModelLab(inks[0], inks[1], inks[2], inks[3], 1);
            for (size_t ch = 0; ch < 3; ++ch) {
                // The 8-bit encoding resolves 100/255 of L* and one unit of a* and b*.
                EXPECT_NEAR(got[ch], want[ch], 0.6) << ch;
            }
        }
    }
    GeneratorOptions withoutA2B2 = WithB2A(TableType::kLut16);
    withoutA2B2.omitA2B2 = true;
    const IccProfile without = Parsed(withoutA2B2);
    EXPECT_FALSE(OriginalA2B::Read(without, 2, CodecOf(without, 1)));
}

TEST(B2ATablesTest, SharingIsTheNearestEarlierTableOfTheSameData) {
    GeneratorOptions options = WithB2A(TableType::kLut16);
    options.shareB2A2WithB2A0 = true;
    const IccProfile profile = Parsed(options);
    EXPECT_EQ(B2ASharedWith(profile, 0), -1);
    EXPECT_EQ(B2ASharedWith(profile, 1), -1);
    EXPECT_EQ(B2ASharedWith(profile, 2), 0);
    EXPECT_FALSE(HasB2ATable(Parsed(GeneratorOptions{}), 0));
}

TEST(B2ATablesTest, AFollowedColourTableIsWrittenInPlaceOrRefused) {
    auto work = fixtures::FreshWork();
    const std::vector<uint8_t> bytes = fixtures::GenerateProfile(WithB2A(TableType::kLut16));
    ASSERT_EQ(LoadProfileTablesFromBytes(work.get(), bytes), kOk) << work->lastError;
    std::string reason;
    const std::optional<LabToDevice> b2a = ReadB2ATable(work->sourceProfile, 1, &reason);
    ASSERT_TRUE(b2a) << reason;
    std::vector<uint8_t> codes(b2a->Codes().begin(), b2a->Codes().end());
    codes[0] ^= 0xFF;
    ASSERT_EQ(WriteB2AColourTable(work.get(), 1, b2a->Layout(), codes), kOk);
    const std::optional<LabToDevice> written = ReadB2ATable(work->workProfile, 1, &reason);
    ASSERT_TRUE(written) << reason;
    EXPECT_TRUE(std::ranges::equal(written->Codes(), codes));
    // B2A0 is untouched.
    EXPECT_TRUE(std::ranges::equal(ReadB2ATable(work->workProfile, 0, &reason)->Codes(),
                                   ReadB2ATable(work->sourceProfile, 0, &reason)->Codes()));

    codes.pop_back();
    EXPECT_EQ(WriteB2AColourTable(work.get(), 1, b2a->Layout(), codes), kProfileCannotWrite);
    EXPECT_NE(work->lastError.find("B2A"), std::string::npos) << work->lastError;
}

}  // namespace
}  // namespace vellicor
