#include "measure/PatchPairing.h"

#include "measure/NumberText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

namespace vellicor {
namespace {

constexpr std::array<const char*, kPairedFiles> kFileNames{"target", "printer", "adjusted"};
// Room for the rounding of values written with few decimals, never for a different patch.
constexpr double kToleranceSlack = 1e-9;

bool SameCmyk(const std::array<double, 4>& a, const std::array<double, 4>& b) {
    for (size_t i = 0; i < 4; ++i) {
        if (!(std::fabs(a[i] - b[i]) <= kCmykMatchTolerance + kToleranceSlack)) {
            return false;
        }
    }
    return true;
}

double CmykDistance(const std::array<double, 4>& a, const std::array<double, 4>& b) {
    double d = 0;
    for (size_t i = 0; i < 4; ++i) {
        d = std::max(d, std::fabs(a[i] - b[i]));
    }
    return d;
}

std::string PatchPlace(const CgatsPatch& patch) {
    return patch.line > 0 ? " (line " + std::to_string(patch.line) + ")" : "";
}

// The patches of one file grouped by CMYK within the tolerance, each group in the order of its
// first patch. A grid of cells twice the tolerance wide finds every group within reach among
// the neighbouring cells, so that grouping and finding stay linear in the number of patches.
class CmykGroups {
  public:
    struct Group {
        std::array<double, 4> cmyk{};
        std::vector<int32_t> patches;
    };

    explicit CmykGroups(const CgatsData& data) {
        for (size_t i = 0; i < data.patches.size(); ++i) {
            const std::array<double, 4>& cmyk = data.patches[i].cmyk;
            int32_t group = Find(cmyk);
            if (group < 0) {
                group = static_cast<int32_t>(groups_.size());
                groups_.push_back(Group{cmyk, {}});
                cells_[Key(Cells(cmyk))].push_back(group);
            }
            groups_[static_cast<size_t>(group)].patches.push_back(static_cast<int32_t>(i));
        }
    }

    // The nearest group within the tolerance, the earliest among equals; -1 for none.
    int32_t Find(const std::array<double, 4>& cmyk) const {
        const std::array<int32_t, 4> centre = Cells(cmyk);
        int32_t best = -1;
        double bestDistance = 0;
        for (int32_t n = 0; n < 81; ++n) {
            std::array<int32_t, 4> cell = centre;
            int32_t code = n;
            for (size_t i = 0; i < 4; ++i) {
                cell[i] += code % 3 - 1;
                code /= 3;
            }
            const auto found = cells_.find(Key(cell));
            if (found == cells_.end()) {
                continue;
            }
            for (int32_t group : found->second) {
                const std::array<double, 4>& other = groups_[static_cast<size_t>(group)].cmyk;
                if (!SameCmyk(cmyk, other)) {
                    continue;
                }
                const double distance = CmykDistance(cmyk, other);
                if (best < 0 || distance < bestDistance ||
                    (distance == bestDistance && group < best)) {
                    best = group;
                    bestDistance = distance;
                }
            }
        }
        return best;
    }

    const std::vector<Group>& Groups() const { return groups_; }

  private:
    static std::array<int32_t, 4> Cells(const std::array<double, 4>& cmyk) {
        std::array<int32_t, 4> cells{};
        for (size_t i = 0; i < 4; ++i) {
            const double v = std::isfinite(cmyk[i]) ? std::clamp(cmyk[i], -1.0, 101.0) : -1.0;
            cells[i] = static_cast<int32_t>(std::floor((v + 1.0) / (2 * kCmykMatchTolerance)));
        }
        return cells;
    }

    static uint64_t Key(const std::array<int32_t, 4>& cells) {
        uint64_t key = 0;
        for (int32_t c : cells) {
            key = (key << 16) | static_cast<uint16_t>(c + 1);
        }
        return key;
    }

    std::vector<Group> groups_;
    std::unordered_map<uint64_t, std::vector<int32_t>> cells_;
};

std::array<double, 3> MeanLab(const CgatsData& data, const std::vector<int32_t>& patches) {
    std::array<double, 3> sum{};
    for (int32_t p : patches) {
        for (size_t i = 0; i < 3; ++i) {
            sum[i] += data.patches[static_cast<size_t>(p)].lab[i];
        }
    }
    for (double& v : sum) {
        v /= static_cast<double>(patches.size());
    }
    return sum;
}

class Pairing {
  public:
    Pairing(std::array<const CgatsData*, kPairedFiles> files, PairingReport* report)
        : files_(files), report_(report) {}

    // Ids pair the files when every file has them and none repeats one; otherwise the note
    // says why not.
    bool IdsUsable() {
        bool usable = true;
        for (int f = 0; f < kPairedFiles; ++f) {
            if (files_[f] == nullptr) {
                continue;
            }
            if (!files_[f]->hasSampleId) {
                if (usable) {
                    report_->keyNote =
                        std::string("the ") + kFileNames[f] + " file has no SAMPLE_ID";
                }
                usable = false;
                continue;
            }
            std::map<std::string, std::vector<int32_t>> byId;
            const auto& patches = files_[f]->patches;
            for (size_t i = 0; i < patches.size(); ++i) {
                byId[patches[i].id].push_back(static_cast<int32_t>(i));
            }
            for (auto& [id, list] : byId) {
                if (list.size() > 1) {
                    if (usable) {
                        report_->keyNote = std::string("the ") + kFileNames[f] +
                                           " file repeats SAMPLE_ID '" + id + "'";
                    }
                    usable = false;
                    report_->duplicates.push_back({f, "SAMPLE_ID " + id, list});
                }
            }
        }
        return usable;
    }

    // `sameCmyk`: an id must name the same CMYK in every file; off where a file has no CMYK.
    int32_t ById(std::vector<MeasurementPair>* pairs, bool sameCmyk = true) {
        report_->byId = true;
        std::array<std::unordered_map<std::string, int32_t>, kPairedFiles> index;
        std::array<std::vector<bool>, kPairedFiles> used;
        for (int f = 0; f < kPairedFiles; ++f) {
            if (files_[f] == nullptr) {
                continue;
            }
            const auto& patches = files_[f]->patches;
            used[f].assign(patches.size(), false);
            for (size_t i = 0; i < patches.size(); ++i) {
                index[f].emplace(patches[i].id, static_cast<int32_t>(i));
            }
        }
        int32_t disagreements = 0;
        std::string first;
        const auto& targets = files_[0]->patches;
        for (size_t t = 0; t < targets.size(); ++t) {
            const CgatsPatch& target = targets[t];
            std::array<int32_t, kPairedFiles> found{static_cast<int32_t>(t), -1, -1};
            bool complete = true;
            for (int f = 1; f < kPairedFiles; ++f) {
                if (files_[f] == nullptr) {
                    continue;
                }
                const auto at = index[f].find(target.id);
                if (at == index[f].end()) {
                    complete = false;
                    continue;
                }
                const CgatsPatch& other = files_[f]->patches[static_cast<size_t>(at->second)];
                if (sameCmyk && !SameCmyk(target.cmyk, other.cmyk)) {
                    if (disagreements++ == 0) {
                        first = "SAMPLE_ID '" + target.id + "' is " + CmykName(target.cmyk) +
                                " in the target file" + PatchPlace(target) + " and " +
                                CmykName(other.cmyk) + " in the " + kFileNames[f] + " file" +
                                PatchPlace(other);
                    }
                    complete = false;
                    continue;
                }
                found[f] = at->second;
            }
            if (!complete) {
                report_->unmatched[0].push_back(static_cast<int32_t>(t));
                continue;
            }
            MeasurementPair pair;
            pair.id = target.id;
            pair.name = target.name;
            pair.cmyk = target.cmyk;
            pair.target = target.lab;
            pair.patch[0] = static_cast<int32_t>(t);
            pair.repeats[0] = 1;
            for (int f = 1; f < kPairedFiles; ++f) {
                if (files_[f] == nullptr) {
                    continue;
                }
                used[f][static_cast<size_t>(found[f])] = true;
                pair.patch[f] = found[f];
                pair.repeats[f] = 1;
                (f == 1 ? pair.printer : pair.adjusted) =
                    files_[f]->patches[static_cast<size_t>(found[f])].lab;
            }
            pairs->push_back(std::move(pair));
        }
        if (disagreements > 0) {
            report_->reason =
                first +
                (disagreements > 1 ? "; " + std::to_string(disagreements) + " ids disagree"
                                   : std::string()) +
                ": the files come from different charts (pair them by CMYK)";
            return kPatchPairingRefused;
        }
        NoteUnused(used);
        return 0;
    }

    int32_t ByCmyk(std::vector<MeasurementPair>* pairs) {
        report_->byId = false;
        std::array<std::unique_ptr<CmykGroups>, kPairedFiles> groups;
        std::array<std::vector<bool>, kPairedFiles> used;
        for (int f = 0; f < kPairedFiles; ++f) {
            if (files_[f] == nullptr) {
                continue;
            }
            groups[f] = std::make_unique<CmykGroups>(*files_[f]);
            used[f].assign(files_[f]->patches.size(), false);
            for (const auto& group : groups[f]->Groups()) {
                if (group.patches.size() > 1) {
                    report_->duplicates.push_back(
                        {f, "CMYK " + CmykName(group.cmyk), group.patches});
                }
            }
        }
        std::array<std::vector<bool>, kPairedFiles> groupTaken;
        for (int f = 1; f < kPairedFiles; ++f) {
            if (groups[f]) {
                groupTaken[f].assign(groups[f]->Groups().size(), false);
            }
        }
        for (const auto& group : groups[0]->Groups()) {
            std::array<int32_t, kPairedFiles> found{0, -1, -1};
            bool complete = true;
            for (int f = 1; f < kPairedFiles; ++f) {
                if (!groups[f]) {
                    continue;
                }
                const int32_t g = groups[f]->Find(group.cmyk);
                if (g < 0 || groupTaken[f][static_cast<size_t>(g)]) {
                    complete = false;
                    continue;
                }
                found[f] = g;
            }
            if (!complete) {
                for (int32_t p : group.patches) {
                    report_->unmatched[0].push_back(p);
                }
                continue;
            }
            const CgatsPatch& first = files_[0]->patches[static_cast<size_t>(group.patches[0])];
            MeasurementPair pair;
            pair.id = first.id;
            pair.name = first.name;
            pair.cmyk = first.cmyk;
            pair.target = MeanLab(*files_[0], group.patches);
            pair.patch[0] = group.patches[0];
            pair.repeats[0] = static_cast<int32_t>(group.patches.size());
            for (int f = 1; f < kPairedFiles; ++f) {
                if (!groups[f]) {
                    continue;
                }
                groupTaken[f][static_cast<size_t>(found[f])] = true;
                const auto& other = groups[f]->Groups()[static_cast<size_t>(found[f])];
                for (int32_t p : other.patches) {
                    used[f][static_cast<size_t>(p)] = true;
                }
                pair.patch[f] = other.patches[0];
                pair.repeats[f] = static_cast<int32_t>(other.patches.size());
                (f == 1 ? pair.printer : pair.adjusted) = MeanLab(*files_[f], other.patches);
            }
            pairs->push_back(std::move(pair));
        }
        std::sort(report_->unmatched[0].begin(), report_->unmatched[0].end());
        NoteUnused(used);
        return 0;
    }

  private:
    void NoteUnused(const std::array<std::vector<bool>, kPairedFiles>& used) {
        for (int f = 1; f < kPairedFiles; ++f) {
            for (size_t i = 0; i < used[f].size(); ++i) {
                if (!used[f][i]) {
                    report_->unmatched[f].push_back(static_cast<int32_t>(i));
                }
            }
        }
    }

    std::array<const CgatsData*, kPairedFiles> files_;
    PairingReport* report_;
};

}  // namespace

std::string CmykName(const std::array<double, 4>& cmyk) {
    return "C " + ShortText(cmyk[0]) + " M " + ShortText(cmyk[1]) + " Y " + ShortText(cmyk[2]) +
           " K " + ShortText(cmyk[3]);
}

namespace {

int32_t Pair(const CgatsData& target, const CgatsData& printer, const CgatsData* adjusted,
             PairingKey key, std::vector<MeasurementPair>* pairs, PairingReport* report) {
    *report = PairingReport{};
    Pairing pairing({&target, &printer, adjusted}, report);
    std::vector<MeasurementPair> found;
    int32_t status = 0;
    int withoutCmyk = -1;
    const std::array<const CgatsData*, kPairedFiles> files{&target, &printer, adjusted};
    for (int f = kPairedFiles - 1; f >= 0; --f) {
        if (files[static_cast<size_t>(f)] != nullptr && !files[static_cast<size_t>(f)]->hasCmyk) {
            withoutCmyk = f;
        }
    }
    if (withoutCmyk >= 0) {
        // Rows exported without CMYK pair by their ids, and only so.
        const std::string file =
            std::string("the ") + kFileNames[static_cast<size_t>(withoutCmyk)] + " file";
        if (key == PairingKey::kCmyk) {
            report->reason = file + " has no CMYK to pair by; its patches pair by SAMPLE_ID";
            return kPatchPairingRefused;
        }
        if (!pairing.IdsUsable()) {
            report->reason = file + " has no CMYK and " + report->keyNote +
                             ": its patches pair by SAMPLE_ID only";
            return kPatchPairingRefused;
        }
        status = pairing.ById(&found, false);
    } else if (key == PairingKey::kCmyk) {
        report->keyNote = "pairing by CMYK was asked for";
        status = pairing.ByCmyk(&found);
    } else if (pairing.IdsUsable()) {
        status = pairing.ById(&found);
    } else {
        status = pairing.ByCmyk(&found);
    }
    if (status != 0) {
        return status;
    }
    if (found.empty()) {
        report->reason = std::string("no patch of the target file pairs with the printer file") +
                         (adjusted != nullptr ? " and the adjusted file" : "") +
                         (report->byId ? " by SAMPLE_ID" : " by CMYK");
        return kPatchPairingRefused;
    }
    *pairs = std::move(found);
    return 0;
}

}  // namespace

int32_t PairPatches(const CgatsData& target, const CgatsData& printer, const CgatsData* adjusted,
                    PairingKey key, std::vector<MeasurementPair>* pairs, PairingReport* report) {
    const int32_t status = Pair(target, printer, adjusted, key, pairs, report);
    if (report != nullptr) {
        report->status = status;
    }
    return status;
}

std::vector<std::vector<int32_t>> PatchesByCmyk(const CgatsData& data) {
    const CmykGroups groups(data);
    std::vector<std::vector<int32_t>> patches;
    patches.reserve(groups.Groups().size());
    for (const CmykGroups::Group& group : groups.Groups()) {
        patches.push_back(group.patches);
    }
    return patches;
}

}  // namespace vellicor
