#pragma once

class QWidget;

namespace desk {

struct DeskContext;

// The openers the station's menus and panels use; each runs its window
// modally over `parent`.

// "住户信息", empty until "查找" (the tools menu).
void OpenResidents(const DeskContext& context, QWidget* parent);
// "住户信息" on one flat (the card panel's "用户详细信息").
void OpenResidentsOfFlat(const DeskContext& context, int dongHao, int danYuanHao, int fangHao, QWidget* parent);
// "小区名称" (the card panel's button).
void OpenCommunityNames(const DeskContext& context, QWidget* parent);

} // namespace desk
