// The template intake "DOKARC02/sample": one multipart post per template file
// with the fields data, verify, work_no and file_name and the file in "file".
// The server's request record keeps what arrived; a post that lacks a field or
// whose file is not the one it names is refused as the back office does.
#include <string>

#include "ServiceRegistry.h"

namespace {

using dokarscan::fakeserver::RecordedRequest;
using dokarscan::fakeserver::Reply;

Reply sampleUpload(const RecordedRequest& r) {
    for (const char* field : {"data", "verify", "work_no", "file_name"})
        if (r.param(field).value_or("").empty()) return Reply::text(std::string("1\r\n缺少欄位 ") + field + "\r\n");
    const auto* file = r.part("file");
    if (!file || file->content.empty()) return Reply::text("1\r\n缺少範本檔案\r\n");
    if (file->filename != r.param("file_name").value_or("")) return Reply::text("1\r\n檔名不符\r\n");
    return Reply::text("0\r\n");
}

}  // namespace

FAKESERVER_SERVICE(sample_upload) { server.handle("POST", "/service/dokarc/DOKARC02/sample", sampleUpload); }
