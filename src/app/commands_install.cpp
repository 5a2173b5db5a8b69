#include "app/commands_install.h"

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/value.h"
#include "draw/draw_primitives.h"
#include "lib/ds_builtins.h"
#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_tables.h"
#include "world/command_hooks.h"

void App_InstallCommands() {
    CommandHooks& h = g_CommandHooks;
    h.dsListLookup = [](int32_t list) { return DsList_Lookup(list) != nullptr; };
    h.dsListAddReal = [](int32_t list, double value) {
        if (CDS_List* l = g_DsListTable.Get(list)) l->Add(RValue(value));
    };
    h.dsGridSize = [](int32_t grid, int32_t* w, int32_t* hgt) {
        const CDS_Grid* g = g_DsGridTable.Get(grid);
        if (!g) return false;
        *w = g->Width();
        *hgt = g->Height();
        return true;
    };
    h.dsGridSetReal = [](int32_t grid, int32_t x, int32_t y, double value) {
        CDS_Grid* g = g_DsGridTable.Get(grid);
        if (g && g->Inside(x, y)) g->SetCell(x, y, RValue(value));
    };
    h.spriteSize = [](int32_t sprite, int32_t* w, int32_t* hgt) {
        if (!Sprite_Exists(sprite)) return false;
        const CSprite* s = Sprite_Get(sprite);
        *w = s->width;
        *hgt = s->height;
        return true;
    };
    h.drawFilledRectangle = [](float x1, float y1, float x2, float y2, uint32_t c) {
        GR_Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, false);
    };
}
