// CxF3 files made here at test time, in the layouts commercial profilers write: read back to
// the values written into them, agreeing with ArgyllCMS's cxf2ti3 where it reads the layout,
// and refused with their cause when malformed or hostile.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ArgyllSupport.h"
#include "CgatsTestSupport.h"
#include "MeasureTestSupport.h"
#include "measure/CgatsFile.h"
#include "measure/CxfFile.h"
#include "measure/MeasurementSummary.h"

namespace vellicor {
namespace {

struct Sample {
    std::string name;
    std::array<double, 4> cmyk;
    std::array<double, 3> lab;
};

const std::vector<Sample> kSamples = {
    {"A1", {0, 0, 0, 0}, {94.12, 0.53, -2.18}},
    {"A2", {100, 0, 0, 0}, {55.21, -37.14, -50.32}},
    {"A3", {0, 100, 0, 0}, {48.05, 74.02, -3.11}},
    {"A4", {40, 30, 30, 100}, {12.3, 0.4, 0.9}},
};

// Fractions of 1 at 10 nm from 380 nm: smooth, a different slope and level per sample.
std::vector<double> Spectrum(size_t sample) {
    std::vector<double> values;
    for (int i = 0; i < 36; ++i) {
        const double nm = 380.0 + 10.0 * i;
        values.push_back(0.05 + 0.1 * static_cast<double>(sample) +
                         0.3 / (1.0 + std::exp(-(nm - 450.0 - 50.0 * sample) / 15.0)));
    }
    return values;
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string CmykXml(const std::array<double, 4>& c) {
    return "<cc:DeviceColorValues><cc:ColorCMYK ColorSpecification=\"CS_dev\"><cc:Cyan>" +
           Number(c[0]) + "</cc:Cyan><cc:Magenta>" + Number(c[1]) + "</cc:Magenta><cc:Yellow>" +
           Number(c[2]) + "</cc:Yellow><cc:Black>" + Number(c[3]) +
           "</cc:Black></cc:ColorCMYK></cc:DeviceColorValues>";
}

std::string ColourXml(size_t sample, bool lab, bool spectrum, const std::string& labSpec) {
    std::string text = "<cc:ColorValues>";
    if (lab) {
        const std::array<double, 3>& v = kSamples[sample].lab;
        text += "<cc:ColorCIELab ColorSpecification=\"" + labSpec + "\"><cc:L>" + Number(v[0]) +
                "</cc:L><cc:A>" + Number(v[1]) + "</cc:A><cc:B>" + Number(v[2]) +
                "</cc:B></cc:ColorCIELab>";
    }
    if (spectrum) {
        text += "<cc:ReflectanceSpectrum ColorSpecification=\"CS_spec\" StartWL=\"380\">";
        for (double v : Spectrum(sample)) {
            text += Number(v) + " ";
        }
        text += "</cc:ReflectanceSpectrum>";
    }
    return text + "</cc:ColorValues>";
}

struct CxfLayout {
    bool separate = false;  // target objects with CMYK, measurement objects with colours
    bool lab = true;
    bool spectrum = true;
    std::string labIlluminant = "D50";
    std::string labObserver = "2_Degree";
};

std::string Specification(const std::string& id, const std::string& illuminant,
                          const std::string& observer, const std::string& type,
                          const std::string& range) {
    return "<cc:ColorSpecification Id=\"" + id + "\"><cc:TristimulusSpec><cc:Illuminant>" +
           illuminant + "</cc:Illuminant><cc:Observer>" + observer +
           "</cc:Observer><cc:Method>E308</cc:Method></cc:TristimulusSpec><cc:MeasurementSpec>"
           "<cc:MeasurementType>" +
           type +
           "</cc:MeasurementType><cc:GeometryChoice><cc:SingleAngle><cc:IlluminationAngle>45"
           "</cc:IlluminationAngle><cc:MeasurementAngle>0</cc:MeasurementAngle></cc:SingleAngle>"
           "</cc:GeometryChoice>" +
           range + "</cc:MeasurementSpec></cc:ColorSpecification>\n";
}

std::string CxfText(const CxfLayout& layout) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\">\n"
        "<cc:FileInformation><cc:Creator>Vellicor test</cc:Creator>"
        "<cc:CreationDate>2027-01-02T10:00:00</cc:CreationDate>"
        "<cc:Description>chart</cc:Description></cc:FileInformation>\n"
        "<cc:Resources>\n<cc:ObjectCollection>\n";
    for (size_t i = 0; i < kSamples.size(); ++i) {
        const std::string& name = kSamples[i].name;
        const std::string colour = ColourXml(i, layout.lab, layout.spectrum, "CS_lab");
        if (layout.separate) {
            text += "<cc:Object ObjectType=\"Target\" Name=\"" + name + "\" Id=\"t" +
                    std::to_string(i + 1) + "\">" + CmykXml(kSamples[i].cmyk) + "</cc:Object>\n";
        } else {
            text += "<cc:Object ObjectType=\"Target\" Name=\"" + name + "\" Id=\"" +
                    std::to_string(i + 1) + "\">" + colour + CmykXml(kSamples[i].cmyk) +
                    "</cc:Object>\n";
        }
    }
    if (layout.separate) {
        // The measurements follow the targets, in another order, with a paper-only measurement
        // that belongs to no patch.
        for (size_t i = kSamples.size(); i-- > 0;) {
            text += "<cc:Object ObjectType=\"Standard\" Name=\"" + kSamples[i].name + "\" Id=\"m" +
                    std::to_string(i + 1) + "\">" +
                    ColourXml(i, layout.lab, layout.spectrum, "CS_lab") + "</cc:Object>\n";
        }
        text += "<cc:Object ObjectType=\"Standard\" Name=\"Substrate\" Id=\"paper\">" +
                ColourXml(0, true, false, "CS_lab") + "</cc:Object>\n";
    }
    text += "</cc:ObjectCollection>\n<cc:ColorSpecificationCollection>\n";
    text += Specification("CS_spec", "D50", "2_Degree", "Spectrum_Reflectance",
                          "<cc:WavelengthRange StartWL=\"380\" Increment=\"10\"/>");
    text += Specification("CS_lab", layout.labIlluminant, layout.labObserver,
                          "Colorimetric_Reflectance", "");
    text += Specification("CS_dev", "D50", "2_Degree", "Colorimetric_Reflectance", "");
    return text + "</cc:ColorSpecificationCollection>\n</cc:Resources>\n</cc:CxF>\n";
}

double DeltaE76(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Separate target and measurement objects, joined by Name, read back in the measurements'
// order with the CMYK and L*a*b* written; the paper-only measurement makes no patch.
TEST(CxfFileTest, SeparateTargetAndMeasurementObjectsJoinByName) {
    TestFolder folder;
    CxfLayout layout;
    layout.separate = true;
    const CgatsData data = ReadCgatsOk(folder.Write("chart.cxf", CxfText(layout)));
    EXPECT_EQ(data.sheetType, "CxF3");
    EXPECT_EQ(data.colour, CgatsColour::kLab);
    ASSERT_EQ(data.patches.size(), kSamples.size());
    for (size_t i = 0; i < data.patches.size(); ++i) {
        const Sample& written = kSamples[kSamples.size() - 1 - i];
        SCOPED_TRACE(written.name);
        EXPECT_EQ(data.patches[i].id, written.name);
        EXPECT_EQ(data.patches[i].cmyk, written.cmyk);
        EXPECT_EQ(data.patches[i].lab, written.lab);
        EXPECT_GT(data.patches[i].line, 0);
    }
}

// Without L*a*b*, or with L*a*b* for another illuminant and observer, the spectra give the
// colours, as the same spectra in a CGATS file would.
TEST(CxfFileTest, SpectraGiveTheColoursWhereNoD50LabIsGiven) {
    TestFolder folder;
    std::string cgatsFields = "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K";
    for (int nm = 380; nm <= 730; nm += 10) {
        cgatsFields += " SPECTRAL_NM_" + std::to_string(nm);
    }
    std::vector<std::string> rows;
    for (size_t i = 0; i < kSamples.size(); ++i) {
        std::string row = kSamples[i].name + " 0 0 0 0";
        for (double v : Spectrum(i)) {
            row += " " + Number(v);
        }
        rows.push_back(row);
    }
    const CgatsData cgats = ReadCgatsOk(folder.Write("spectra.txt", CgatsText(cgatsFields, rows)));

    CxfLayout spectraOnly;
    spectraOnly.separate = true;
    spectraOnly.lab = false;
    CxfLayout d65;
    d65.labIlluminant = "D65";
    d65.labObserver = "10_Degree";
    for (const CxfLayout& layout : {spectraOnly, d65}) {
        const CgatsData data = ReadCgatsOk(folder.Write("chart.cxf", CxfText(layout)));
        EXPECT_EQ(data.colour, CgatsColour::kSpectral);
        EXPECT_TRUE(data.spectralUnitScale);
        EXPECT_EQ(data.spectralBands.startNm, 380.0);
        EXPECT_EQ(data.spectralBands.stepNm, 10.0);
        ASSERT_EQ(data.patches.size(), kSamples.size());
        for (const CgatsPatch& patch : data.patches) {
            const auto same = std::find_if(cgats.patches.begin(), cgats.patches.end(),
                                           [&](const CgatsPatch& p) { return p.id == patch.id; });
            ASSERT_NE(same, cgats.patches.end()) << patch.id;
            EXPECT_LT(DeltaE76(patch.lab, same->lab), 1e-9) << patch.id;
        }
    }
}

// ArgyllCMS's cxf2ti3 reads objects that hold both CMYK and colours; what it extracts and what
// we read must agree, for L*a*b* as written and for spectra alone.
TEST(CxfFileTest, AgreesWithArgyllsCxf2ti3) {
    if (std::system("command -v cxf2ti3 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ArgyllCMS (Debian package argyll) is not installed";
    }
    TestFolder folder;
    CxfLayout withLab;
    CxfLayout spectraOnly;
    spectraOnly.lab = false;
    int n = 0;
    for (const CxfLayout& layout : {withLab, spectraOnly}) {
        SCOPED_TRACE(layout.lab ? "with L*a*b*" : "spectra only");
        const std::string base = folder.File("argyll" + std::to_string(++n));
        const std::string cxf = folder.Write("chart" + std::to_string(n) + ".cxf", CxfText(layout));
        int status = 0;
        const std::string output = RunCommand("cxf2ti3 '" + cxf + "' '" + base + "' 2>&1", &status);
        ASSERT_EQ(status, 0) << output;
        const CgatsData theirs = ReadCgatsOk(base + ".ti3");
        const CgatsData ours = ReadCgatsOk(cxf);
        EXPECT_EQ(theirs.colour, layout.lab ? CgatsColour::kLab : CgatsColour::kSpectral);
        ASSERT_EQ(ours.patches.size(), theirs.patches.size());
        for (size_t i = 0; i < ours.patches.size(); ++i) {
            SCOPED_TRACE(ours.patches[i].id);
            EXPECT_EQ(ours.patches[i].cmyk, theirs.patches[i].cmyk);
            // cxf2ti3 writes six significant digits.
            EXPECT_LT(DeltaE76(ours.patches[i].lab, theirs.patches[i].lab), 2e-3);
        }
    }
}

// Two CxF files, a reference and a measured print, pair by their sample names and summarise as
// CGATS files do.
TEST(CxfFileTest, PairsAndSummarisesAsCgatsDoes) {
    TestFolder folder;
    const std::string targetPath = folder.Write("target.cxf", CxfText({}));
    CxfLayout printerLayout;
    printerLayout.separate = true;
    printerLayout.lab = false;
    const std::string printerPath = folder.Write("printer.cxf", CxfText(printerLayout));
    const CgatsData target = ReadCgatsOk(targetPath);
    const CgatsData printer = ReadCgatsOk(printerPath);
    const MeasurementSummary summary =
        SummariseMeasurements(targetPath, target, printerPath, &printer, PairingKey::kAuto);
    EXPECT_EQ(summary.pairingStatus, 0) << summary.pairing.reason;
    EXPECT_EQ(summary.pairs, static_cast<int32_t>(kSamples.size()));
    EXPECT_TRUE(summary.pairing.byId);
    const std::vector<std::string> lines = FormatMeasurementSummary(summary);
    EXPECT_NE(lines[0].find("4 patches, CxF3, colours from LAB"), std::string::npos) << lines[0];
    EXPECT_NE(lines[2].find("colours from spectra 380-730 nm every 10 nm"), std::string::npos)
        << lines[2];
}

// A stored document with British spelling for one colour, spectra at 20 nm for the other.
TEST(CxfFileTest, StoredDocumentWithSpectraAtTwentyNanometres) {
    const CgatsData data = ReadCgatsOk(TestDataFile("cxf-targets-and-measurements-apart.cxf"));
    ASSERT_EQ(data.patches.size(), 2u);
    EXPECT_EQ(data.colour, CgatsColour::kSpectral);
    EXPECT_EQ(data.spectralBands.stepNm, 20.0);
    EXPECT_EQ(data.patches[0].id, "Y100");
    EXPECT_EQ(data.patches[0].cmyk, (std::array<double, 4>{0, 0, 100, 0}));
    EXPECT_GT(data.patches[0].lab[2], 60.0);  // a yellow
    EXPECT_EQ(data.patches[1].id, "M100");
    EXPECT_EQ(data.patches[1].lab, (std::array<double, 3>{48.2, 74.5, -3.3}));
}

struct MalformedCxf {
    const char* name;
    std::string text;
    const char* cause;
    int32_t line;  // -1 for any
};

// The objects stand on line 4.
std::string Wrapped(const std::string& objects) {
    return "<?xml version=\"1.0\"?>\n<cc:CxF xmlns:cc=\"http://colorexchangeformat.com/"
           "CxF3-core\">\n<cc:Resources><cc:ObjectCollection>\n" +
           objects + "\n</cc:ObjectCollection></cc:Resources></cc:CxF>\n";
}

std::vector<MalformedCxf> MalformedCases() {
    const std::string lab =
        "<cc:ColorValues><cc:ColorCIELab><cc:L>50</cc:L><cc:A>1</cc:A>"
        "<cc:B>2</cc:B></cc:ColorCIELab></cc:ColorValues>";
    const std::string cmyk = CmykXml({10, 20, 30, 40});
    std::string deep;
    for (int i = 0; i < 100; ++i) {
        deep += "<a>";
    }
    return {
        {"BillionLaughs",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
         "\"&lol;&lol;&lol;&lol;\">]>\n<cc:CxF xmlns:cc=\"x\">&lol2;</cc:CxF>",
         "document type declaration", 2},
        {"ExternalEntity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE x SYSTEM \"/etc/passwd\">\n<cc:CxF "
         "xmlns:cc=\"x\"/>",
         "document type declaration", 2},
        {"NotWellFormed", Wrapped("<cc:Object Name=\"1\">" + lab + cmyk), "not well formed", -1},
        {"NotCxf", "<?xml version=\"1.0\"?>\n<svg></svg>\n", "not a CxF file", 0},
        {"NoObjects", Wrapped(""), "no object holds CMYK with a colour", 0},
        {"MeasurementsOnly", Wrapped("<cc:Object Name=\"1\">" + lab + "</cc:Object>"),
         "no object holds CMYK", 0},
        {"CmykWithoutBlack",
         Wrapped("<cc:Object Name=\"1\">" + lab +
                 "<cc:DeviceColorValues><cc:ColorCMYK><cc:Cyan>1</cc:Cyan><cc:Magenta>2"
                 "</cc:Magenta><cc:Yellow>3</cc:Yellow></cc:ColorCMYK></cc:DeviceColorValues>"
                 "</cc:Object>"),
         "ColorCMYK without all four", 4},
        {"LabNotANumber",
         Wrapped("<cc:Object Name=\"1\"><cc:ColorValues><cc:ColorCIELab><cc:L>fifty</cc:L>"
                 "</cc:ColorCIELab></cc:ColorValues>" +
                 cmyk + "</cc:Object>"),
         "'fifty' in L is not a number", 4},
        {"CmykAboveHundred",
         Wrapped("<cc:Object Name=\"P1\">" + lab + CmykXml({0, 140, 0, 0}) + "</cc:Object>"),
         "object 'P1': CMYK 140 outside 0..100 percent", 4},
        {"LabOutOfRange",
         Wrapped("<cc:Object Name=\"P1\"><cc:ColorValues><cc:ColorCIELab><cc:L>500</cc:L>"
                 "<cc:A>0</cc:A><cc:B>0</cc:B></cc:ColorCIELab></cc:ColorValues>" +
                 cmyk + "</cc:Object>"),
         "L*a*b* 500, 0, 0 is not a colour", 4},
        {"SpectrumTooShort",
         Wrapped("<cc:Object Name=\"P1\"><cc:ColorValues><cc:ReflectanceSpectrum StartWL=\"400\">"
                 "0.5 0.5 0.5</cc:ReflectanceSpectrum></cc:ColorValues>" +
                 cmyk + "</cc:Object>"),
         "does not cover 420..680 nm", 4},
        {"SpectrumWithoutStart",
         Wrapped("<cc:Object Name=\"P1\"><cc:ColorValues><cc:ReflectanceSpectrum>0.5 0.5"
                 "</cc:ReflectanceSpectrum></cc:ColorValues>" +
                 cmyk + "</cc:Object>"),
         "has no StartWL", 4},
        {"TooDeep", Wrapped("<cc:Object Name=\"1\">" + deep), "nested deeper", 4},
    };
}

class MalformedCxfFile : public ::testing::TestWithParam<MalformedCxf> {};

TEST_P(MalformedCxfFile, IsRefusedWithItsCause) {
    const MalformedCxf& c = GetParam();
    TestFolder folder;
    CgatsData data;
    data.sheetType = "MARK";
    CgatsReport report;
    EXPECT_EQ(ReadCgatsFile(folder.Write("bad.cxf", c.text), &data, &report), kDataFileInvalid);
    EXPECT_NE(report.reason.find(c.cause), std::string::npos) << report.reason;
    if (c.line >= 0) {
        EXPECT_EQ(report.line, c.line) << report.reason;
    }
    EXPECT_EQ(data.sheetType, "MARK");
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedCxfFile, ::testing::ValuesIn(MalformedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellicor
