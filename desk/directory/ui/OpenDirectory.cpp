/*
 * Builds each directory window on the stack and runs it modally, so a call returns only after its
 * window has closed.
 */
#include "OpenDirectory.h"

#include "FormXiaoQuMing.h"
#include "FormZhuHuXinXi.h"

namespace desk {

void OpenResidents(const DeskContext& context, QWidget* parent)
{
    TFormZhuHuXinXi window(context, parent);
    window.exec();
}

void OpenResidentsOfFlat(const DeskContext& context, int dongHao, int danYuanHao, int fangHao, QWidget* parent)
{
    TFormZhuHuXinXi window(context, parent);
    // Must come before exec, which blocks until then.
    window.presetFlat(dongHao, danYuanHao, fangHao);
    window.exec();
}

void OpenCommunityNames(const DeskContext& context, QWidget* parent)
{
    TFormXiaoQuMing window(context, parent);
    window.exec();
}

} // namespace desk
