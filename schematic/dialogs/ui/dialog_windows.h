#pragma once
// The schematic editor's dialog windows: thin Qt layers over the rules in
// schematic/dialogs/.
