// Kept while velkorin/stru_writer.* includes it by this path: the header now sits
// in species/ (this file goes when the writer moves out of this directory).
#pragma once
#include "velkorin/species/refusals.hpp"
