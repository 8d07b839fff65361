// The windows live here.
namespace qv::ui {}
