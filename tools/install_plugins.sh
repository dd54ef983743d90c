#!/usr/bin/env bash
# `make install-plugins`: copies the built plugins into the current user's plugin folders;
# the factory presets go in a folder of their own beside the person's own presets.
# usage: install_plugins.sh BUILD_DIR
set -euo pipefail
artefacts=$1/Velour_artefacts
factory="$HOME/.vst3/presets/Velour/Velour/Factory"

mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.clap"
rm -rf "$HOME/.vst3/Velour.vst3" "$HOME/.lv2/Velour.lv2" "$HOME/.clap/Velour.clap"
cp -r "$artefacts/Release/VST3/Velour.vst3" "$HOME/.vst3/"
cp -r "$artefacts/Release/LV2/Velour.lv2" "$HOME/.lv2/"
cp "$artefacts/Release/CLAP/Velour.clap" "$HOME/.clap/"
mkdir -p "$factory"
cp "$artefacts"/presets/VST3/*.vstpreset "$factory/"
echo "Installed Velour.vst3 into ~/.vst3 (factory presets in ~/.vst3/presets/Velour/Velour/Factory), Velour.lv2 into ~/.lv2 and Velour.clap into ~/.clap"
