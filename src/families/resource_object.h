// The script "resource" object: every asset of the loaded game file by name, holding its index (enumerable,
// neither writable nor configurable). Made once after the asset tables are loaded, for games that use
// script objects; assets added later at run time do not appear in it.
#pragma once

void JS_Resource_Init();
