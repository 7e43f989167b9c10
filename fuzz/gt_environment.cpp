// GT.CNF as the BBS leaves it, or as anything else: find_gt_environment
// must find the LAN directory of the first "LR=" piece, or none, and the
// directory it finds is upper case, ends in a separator and is not one of
// the ignored values that begin with a backslash.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "run/bbs_environment.h"
#include "scratch.h"

using namespace zelk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The BBS directory is drive F:, the scratch folder.
    static const std::string gt_cnf = [] {
        ::setenv("GTPATH", "F:", 1);
        return fuzz::scratch_file("GT.CNF");
    }();
    fuzz::put_file(gt_cnf, data, size);
    GtEnvironmentRead found = find_gt_environment();
    ZELK_FUZZ_CHECK(found.status == GtEnvironmentStatus::found);
    bbs_environment() = std::move(found.environment);
    const BbsEnvironment& env = bbs_environment();
    ZELK_FUZZ_CHECK(env.gt_dir.text == "F:\\");
    if (env.lan_path) {
        const std::string& lan = env.lan_path->text;
        // One piece is 78 characters: "LR=", at most 75 of value, a backslash added.
        ZELK_FUZZ_CHECK(!lan.empty() && lan.size() <= 76);
        ZELK_FUZZ_CHECK(lan.back() == '\\' || lan.back() == '/');
        ZELK_FUZZ_CHECK(lan[0] != '\\');
        for (char c : lan)
            ZELK_FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
        ZELK_FUZZ_CHECK(&data_dir() == &*env.lan_path);
    } else {
        ZELK_FUZZ_CHECK(&data_dir() == &env.gt_dir);
    }
    return 0;
}
