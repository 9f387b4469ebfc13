#pragma once

#include <functional>
#include <string>
#include <vector>

#include "imaging/Page.h"

class QPrinter;
class QWidget;

namespace dokarscan::workspace {

// Prints page files through QPrinter (a CUPS queue or a PDF file) in jobs of
// two pages, each page read from its file, stamped with the mark and drawn as
// wide as the printable area (or as high, when it would not fit), at its
// top-left corner. A page is read in bands of rows through the part reader
// and each band drawn as it is read, rendered no larger than its own pixels nor
// than it prints, so printing a page of any size the reader takes holds no more
// than a band of it.
class PagePrinter {
public:
    // The printer dialog; false when the operator cancels. Tests answer it.
    std::function<bool(QPrinter&)> ChoosePrinter;

    // The printer dialog opens over `owner`, the window printing is asked from.
    explicit PagePrinter(QWidget* owner = nullptr);

    // What ended printing early.
    enum class Stop {
        None,
        Page,     // a page could not be read
        Printer,  // the printer could not start or finish a job
        File,     // the PDF file of a job could not be written
    };
    struct Outcome {
        int printed = 0;                 // pages of the jobs that ended; 0 when the dialog was cancelled
        std::vector<std::string> files;  // PDF files written, in order (printing into a file)
        Stop stop = Stop::None;
        int failedPage = 0;  // the page (from 1) at which printing ended; 0 when it did not
        std::string error;   // with Stop::Page: what went wrong, the reader's reason on a line of its own
        std::string target;  // with Stop::Printer or Stop::File: the printer's name or the file
    };
    // Prints the files in jobs of two pages. A page that cannot be read ends
    // printing: the open job is aborted and its part-written PDF file removed;
    // the jobs before it stay printed. A job that cannot be started ends
    // printing too. Into a PDF file, the first job goes to the chosen file and
    // each later one to the first free name of JobFileName, created here, so no
    // file the operator did not choose is replaced; a job's file counts as
    // printed only once the device took all of it (flushed, synced, closed and
    // read back whole), else it is removed and printing ends (Stop::File).
    Outcome PrintImages(const std::vector<std::string>& files, const std::string& jobTitle);

    // The mark stamped on every printed page: a tall, narrow picture.
    static imaging::Page PrintMark();
    // The candidate file names for later jobs when printing into the PDF file
    // `chosen`: name-2.pdf, name-3.pdf, ... for n = 2, 3, ...; the chosen name for n <= 1.
    static std::string JobFileName(const std::string& chosen, int n);
};

}  // namespace dokarscan::workspace
