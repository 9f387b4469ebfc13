#pragma once

#include <functional>
#include <string>
#include <vector>

#include "imaging/Page.h"

class QPrinter;
class QWidget;

namespace dokarscan::workspace {

// Prints page files through QPrinter (a CUPS queue or a PDF file) in jobs of
// two pages, each page read from its file, stamped with the mark and drawn
// from its own pixels at the printer's resolution, as wide as the printable
// area (or as high, when it would not fit), at its top-left corner.
class PagePrinter {
public:
    // The printer dialog; false when the operator cancels. Tests answer it.
    std::function<bool(QPrinter&)> ChoosePrinter;

    // The printer dialog opens over `owner`, the window printing is asked from.
    explicit PagePrinter(QWidget* owner = nullptr);

    struct Outcome {
        int printed = 0;                 // pages of the jobs that ended; 0 when the dialog was cancelled
        std::vector<std::string> files;  // PDF files written, in order (printing into a file)
        int failedPage = 0;              // the page (from 1) that ended printing; 0 when none did
        std::string error;               // why it did
    };
    // Prints the files in jobs of two pages. A page that cannot be read ends
    // printing: the open job is aborted and its part-written PDF file removed;
    // the jobs before it stay printed.
    Outcome PrintImages(const std::vector<std::string>& files, const std::string& jobTitle);

    // The mark stamped on every printed page: a tall, narrow picture.
    static imaging::Page PrintMark();
    // The file a job goes to when printing into the PDF file `chosen`: the
    // chosen name for the first job, then name-2.pdf, name-3.pdf, ...
    static std::string JobFileName(const std::string& chosen, int job);
};

}  // namespace dokarscan::workspace
