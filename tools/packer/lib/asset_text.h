// The packer's text description of an asset file. See tools/packer/README.md for the format.
#pragma once
#include <string>

#include "packer/lib/asset_writer.h"

namespace packer {

// Fills the writer from a description. Files named in it are read relative to `baseDir`.
// On failure returns false with "line N: why" in `error`.
bool ParseAssetDescription(const std::string& text, const std::string& baseDir, AssetWriter* writer,
                           std::string* error);

// Reads a description file and writes the asset file.
bool PackFile(const std::string& descriptionPath, const std::string& outputPath, std::string* error);

}  // namespace packer
