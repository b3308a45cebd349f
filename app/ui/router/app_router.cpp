#include "ui/router/app_router.h"

namespace vesk::ui {

foundation::NotifierProvider<AppRouter> goRouterNotiferProvider("goRouterNotiferProvider");

}  // namespace vesk::ui
