// SPDX-License-Identifier: Apache-2.0
// A program built against the NuGet package alone (check_nuget.sh, and the Windows leg):
// it says which native library the binding loaded, sends two commands to the card at the
// address it is given, and has a value the card cannot carry refused. Exit code 0 when
// both were confirmed and the value was refused.
using System;
using Tavex;

static class NuGetConsumer
{
    static int Main(string[] args)
    {
        string ip = args.Length > 0 ? args[0] : "127.0.0.2";
        Settings.SetTimeOut(300, 300);
        Settings.BindNetworkCard("127.0.0.1", 0);
        var card = new Card(ip);
        Result page = card.PlayShowPage(3);
        Result text = card.SendInternalText("欢迎光临", width: 128, height: 32, uid: 456);
        Console.WriteLine("library: " + (Loader.Load() ?? "the runtime's own search"));
        Console.WriteLine("page: " + page);
        Console.WriteLine("text: " + text);
        bool refused = false;
        try
        {
            card.PlayShowPage(300);
        }
        catch (ArgumentOutOfRangeException e)
        {
            refused = e.ParamName == "page";
            Console.WriteLine("refused: " + e.ParamName);
        }
        return page == Result.Confirmed && text == Result.Confirmed && refused ? 0 : 1;
    }
}
