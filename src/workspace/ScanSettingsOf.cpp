/*
 * Copies the parts of the control's state that each scan unit reads into a fresh settings value
 * per unit. Filing gets the lengths, image extension, mode and folders; the pipeline gets the
 * scanner's page handling and compression; acquisition gets resolution, colour, duplex and the
 * scanner's image adjustments.
 */
#include "workspace/scan/ScanSettingsOf.h"

#include "control/store/CaseStore.h"

namespace dokarscan::workspace {

FilingSettings filingSettingsOf(const control::ControlState& s) {
    FilingSettings f;
    f.caseNoLen = control::caseNoLengthOf(s.props);
    f.formIdLen = control::formIdLengthOf(s.props);
    f.imageExt = control::imageExtOf(s.props);
    f.mode = s.props.mode;
    f.modeName = s.props.modeName;
    f.attachDir = control::attachDirOf(s);
    f.noSaveFormIds = s.params.noSaveFormIdList;
    return f;
}

PipelineSettings pipelineSettingsOf(const control::ControlState& s) {
    PipelineSettings p;
    p.blankDelete = s.scanner.blankDelete;
    p.blankSize = s.scanner.blankSize;
    p.scanReverse = s.scanner.scanReverse;
    p.scanDeskew = s.scanner.scanDeskew;
    p.scanBoardClear = s.scanner.scanBoardClear;
    p.scanShowMode = s.scanner.scanShowMode;
    p.fileCompression = s.params.fileCompression;
    // Derived by the same call as the filing copy, so the pipeline and filing agree on the form ID
    // length.
    p.formIdLen = control::formIdLengthOf(s.props);
    return p;
}

AcquireSettings acquireSettingsOf(const control::ControlState& s, bool showUI) {
    AcquireSettings a;
    a.scanDpi = control::scanDpiOf(s.props);
    a.pixelType = s.props.pixelType;
    a.showUI = showUI;
    a.duplex = s.params.scanDuplex;
    a.imgSetUse = s.scanner.scanImgSetUse;
    a.bright = s.scanner.scanBright;
    a.contrast = s.scanner.scanContrast;
    a.mode = s.props.mode;
    return a;
}

}  // namespace dokarscan::workspace
