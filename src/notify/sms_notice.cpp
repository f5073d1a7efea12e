#include "notify/sms_notice.h"

#include "notify/field_text.h"
#include "notify/log_item.h"
#include "platform/conversions.h"
#include "text/multi_lang.h"

namespace q7 {

std::string SmsText(const std::string& localeId, const std::string& cardNum,
                    const std::string& assetNum, const std::string& assetName, int16_t period) {
  std::string text;
  text += GetLangString(ModuleTextKey(7616), localeId);
  text += "[" + cardNum + "];";
  text += GetLangString("Q7.CW.FA.Prjzksvr.clszksvr.00069", localeId);
  text += "[" + assetNum + "];";
  text += GetLangString("Q7.CW.FA.GDZCSQL.clsvouchers.00593", localeId);
  text += "[" + assetName + "]";
  text += GetLangString("Q7.BPM.DSS.Q7GDP.IndexCenter002", localeId);
  text += "[";
  text += GetLangString("Q7.GL.ZWSQL.OTHER.00019", localeId);
  text += ":" + std::to_string(period) + "]";
  text += GetLangString(ModuleTextKey(15516), localeId);
  return text;
}

void SendMsgTermData(GetDatasMembers& members, Recordset& rsOperator, Recordset& rsAlert,
                     std::string& SmsString) {
  const std::string localeId = OperatorText(rsOperator, "localeid");
  rsAlert.MoveFirst();
  while (!rsAlert.Eof()) {
    const std::string cardNum = AssetText(rsAlert, "sCardnum", rsOperator);
    const std::string assetNum = AssetText(rsAlert, "sAssetnum", rsOperator);
    const std::string assetName = AssetText(rsAlert, "sAssetname", rsOperator);
    const std::string text = SmsText(localeId, cardNum, assetNum, assetName, members.m_iLastPeriod);
    const Variant& hand = rsOperator.Field("cUserHand");
    const std::string message = (hand.IsNull() ? std::string() : ToText(hand)) + "," + text;
    const int32_t raw = members.libraries.Sms().SMSCall(members.m_sSmsServer, message);
    const int16_t result = ToInteger(Variant(raw));
    AppendLogItem(SmsString, OperatorText(rsOperator, "cUser_name"),
                  result == 1 ? "Q7.nb.nbalert.clssendmsg.00007" : "Q7.nb.nbalert.clssendmsg.00008");
    rsAlert.MoveNext();
  }
}

}  // namespace q7
