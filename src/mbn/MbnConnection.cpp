#include "mbn/MbnConnection.h"

#include "platform/ComObject.h"
#include "platform/Handles.h"

IMbnConnection* MbnConnection::GetConnection() const
{
    ComRef<IMbnConnectionManager> manager(
        static_cast<IMbnConnectionManager*>(CreateComObject(CLSID_MbnConnectionManager, IID_IMbnConnectionManager)));
    if (!manager)
        return nullptr;
    IMbnConnection* connection = nullptr;
    if (FAILED(manager->GetConnection(connectionId, &connection)))
        return nullptr;
    return connection;
}

int MbnConnection::Connect(const wchar_t* profileName, ULONG* requestId, HRESULT* refusal) const
{
    if (refusal)
        *refusal = S_OK;
    ComRef<IMbnConnection> connection(GetConnection());
    if (!connection)
        return 0;
    ULONG request = 0;
    HRESULT result = connection->Connect(MBN_CONNECTION_MODE_PROFILE, profileName, &request);
    if (FAILED(result)) {
        if (refusal)
            *refusal = result;
        return 0;
    }
    if (requestId)
        *requestId = request;
    return 1;
}

int MbnConnection::Disconnect() const
{
    ComRef<IMbnConnection> connection(GetConnection());
    if (!connection)
        return 0;
    ULONG requestId = 0;
    return SUCCEEDED(connection->Disconnect(&requestId)) ? 1 : 0;
}

int MbnConnection::GetState(ULONG* stateOut, WString* profileNameOut) const
{
    ComRef<IMbnConnection> connection(GetConnection());
    if (!connection || !stateOut)
        return 0;
    BSTR profileName = nullptr;
    HRESULT result = connection->GetConnectionState(reinterpret_cast<MBN_ACTIVATION_STATE*>(stateOut), &profileName);
    if (profileName && profileNameOut)
        TakeComString(profileName, *profileNameOut);
    else
        SysFreeString(profileName);
    return SUCCEEDED(result) ? 1 : 0;
}
