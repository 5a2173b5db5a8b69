// The packer's text description of an asset file. See tools/packer/README.md for the format.
#pragma once
#include <string>
#include <vector>

#include "packer/lib/asset_writer.h"

namespace packer {

// Fills the writer from a description. Files named in it are read relative to `baseDir`.
// On failure returns false with "line N: why" in `error`. What the packer can tell is wrong but writes
// anyway (a call of a name the runner does not know for the game's kind, fewer arguments than a
// built-in declares) goes to `warnings`, one "line N: ..." text each.
bool ParseAssetDescription(const std::string& text, const std::string& baseDir, AssetWriter* writer,
                           std::string* error, std::vector<std::string>* warnings = nullptr);

// Reads a description file and writes the asset file.
bool PackFile(const std::string& descriptionPath, const std::string& outputPath, std::string* error,
              std::vector<std::string>* warnings = nullptr);

}  // namespace packer
