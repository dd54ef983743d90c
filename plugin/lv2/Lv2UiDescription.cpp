#include "Lv2UiDescription.h"

#include "plugin/ParameterTable.h"

namespace vlrp::lv2
{
std::string uiUriOf (const std::string& pluginUri)
{
    return pluginUri + "#ui";
}

std::string uiDescription (const std::string& pluginUri, const std::string& binaryName)
{
    std::string ttl = "<" + uiUriOf (pluginUri) + ">\n"
                                                  "    a ui:X11UI ;\n"
                                                  "    lv2:binary <"
                      + binaryName + "> ;\n"
                                     "    lv2:requiredFeature ui:idleInterface , ui:parent ;\n"
                                     "    lv2:optionalFeature ui:resize , ui:touch , <http://lv2plug.in/ns/ext/instance-access> ;\n"
                                     "    lv2:extensionData ui:idleInterface , ui:resize";

    for (const auto& spec : params::kParameters)
        ttl += " ;\n    ui:portNotification [\n"
               "        ui:plugin <"
               + pluginUri + "> ;\n"
                             "        lv2:symbol \""
               + spec.id + "\" ;\n"
                           "        ui:protocol ui:floatProtocol\n"
                           "    ]";

    return ttl + " .\n";
}
} // namespace vlrp::lv2
