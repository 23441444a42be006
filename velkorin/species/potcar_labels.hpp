// The species a POTCAR holds, for --potcar: one dataset title per species.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace velkorin {

// The dataset name of each dataset title, in order, from a POTCAR's lines. A
// title is the first line of the file and the first non-blank line after each
// `End of Dataset` line that has one; it holds the functional and the dataset
// name (`PAW_PBE Fe_pv 06Sep2000` names `Fe_pv`). A title without a second word
// gives an empty name.
struct potcar_titles {
    std::vector<std::string> names;
    bool title_next = true;  // the first line is a title

    void add_line(std::string_view line);
};

// The same over a POTCAR's bytes.
std::vector<std::string> potcar_dataset_names(std::string_view bytes);

}  // namespace velkorin
