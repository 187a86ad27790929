// SPDX-License-Identifier: Apache-2.0
// Drives virtual cards (tavex-cardsim, addresses 127.203.0.0/16, card server on port
// 12400) through Tavex.cs and checks the bytes each card decoded. Needs TAVEX_CARDSIM; the
// library is found through the executable's dllmap (TavexTest.exe.config). Exit code 0
// when every check held.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using Tavex;

static class TavexTest
{
    static int failures;

    static void Check(bool condition, string what)
    {
        if (condition) return;
        failures++;
        Console.Error.WriteLine("FAILED: " + what);
    }

    sealed class VirtualCard : IDisposable
    {
        readonly Process process;
        public readonly string Dir, Events, Link;

        public VirtualCard(params string[] args)
        {
            Dir = Path.Combine(Path.GetTempPath(), "tavex-dotnet-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(Dir);
            Events = Path.Combine(Dir, "events.jsonl");
            Link = Path.Combine(Dir, "tty");
            var all = args.Select(a => a.Replace("{dir}", Dir)).Concat(new[] { "--events", Events });
            var start = new ProcessStartInfo(Environment.GetEnvironmentVariable("TAVEX_CARDSIM"),
                string.Join(" ", all.Select(a => "\"" + a + "\"")))
            { UseShellExecute = false, RedirectStandardOutput = true, RedirectStandardError = true };
            process = Process.Start(start);
            // The card says "ready" once its lines are open; an end of output means it gave up.
            for (string line; (line = process.StandardOutput.ReadLine()) != null;)
                if (line.Contains("ready")) return;
            throw new InvalidOperationException("tavex-cardsim did not start: " + process.StandardError.ReadToEnd());
        }

        public List<string> Frames()
        {
            return File.Exists(Events)
                ? File.ReadAllLines(Events).Where(l => l.Contains("\"event\":\"frame\"")).ToList()
                : new List<string>();
        }

        // Runs a call; it must give `expected` and leave exactly one frame holding every piece.
        public void Expect(string what, Func<Result> call, Result expected, params string[] pieces)
        {
            int before = Frames().Count;
            Result result = call();
            Check(result == expected, what + ": result " + result + ", expected " + expected);
            var frames = Frames();
            Check(frames.Count == before + 1, what + ": " + (frames.Count - before) + " frames instead of one");
            if (frames.Count <= before) return;
            foreach (var piece in pieces)
                Check(frames.Last().Contains(piece), what + ": " + piece + " not in " + frames.Last());
        }

        public void Dispose()
        {
            if (!process.HasExited) process.Kill();  // by its process id
            process.WaitForExit();
            Directory.Delete(Dir, true);
        }
    }

    static void ExpectThrows<T>(string what, Action call, params string[] pieces) where T : Exception
    {
        try
        {
            call();
            Check(false, what + ": no " + typeof(T).Name);
        }
        catch (T e)
        {
            foreach (var piece in pieces) Check(e.Message.Contains(piece), what + ": " + piece + " not in " + e.Message);
        }
    }

    static void NetworkCommands()
    {
        const string ip = "127.203.0.2";
        using (var sim = new VirtualCard("--address", ip, "--listen"))
        {
            var card = new Card(ip, NetMode.Udp);
            sim.Expect("start", card.StartPlay, Result.Confirmed, "\"hex\":\"fe5c4b8913000000510000000000000000ffff\"");
            sim.Expect("page", () => card.PlayShowPage(3), Result.Confirmed, "\"hex\":\"fe5c4b891500000066000000000200000003fcffff\"");
            sim.Expect("relay", () => card.RelaySwitch(2, 1), Result.Confirmed, "ff00fc03ff00");
            sim.Expect("delay", () => card.RelayDelay(1, 16), Result.Confirmed, "bf40ff00");
            sim.Expect("brightness", () => card.SetBright(6), Result.Confirmed, "0000ff06f9ffff");
            sim.Expect("internal text", () => card.SendInternalText("欢迎光临", uid: 5), Result.Confirmed,
                "\"uid\":\"000000005\"", "\"text_gbk\":\"bbb6d3adb9e2c1d9\"", "\"width\":192");
            sim.Expect("collected", () => card.SendCollectionData("2015"), Result.Confirmed, "290011110432303135ffff");
            sim.Expect("voice", () => card.PlayVoice("AB", volume: 5, soundPrefix: 1, voiceTag: 1), Result.Confirmed,
                "\"volume\":5", "\"sound_prefix\":1", "\"voice_tag\":1", "\"text\":\"AB\"");
            sim.Expect("line", () => card.SendLineUp("A"), Result.Confirmed, "01000a005300011f410007ffff");
            sim.Expect("date", () => card.SendDateTime(uid: 456), Result.Confirmed, "\"uid\":\"000000456\"", "\"bytes\":86");
            sim.Expect("clock", card.TimeCheck, Result.Confirmed, "\"weekday\":\"ok\"");
            sim.Expect("coordinates", () => card.SendCoordinateText("测试", 300, 8, 1, 2, 3), Result.Confirmed,
                "802c010800000123" + "04b2e2cad4ffff");
            sim.Expect("stop", card.StopPlay, Result.Confirmed, "\"hex\":\"fe5c4b8913000000520000000000000000ffff\"");
            int before = sim.Frames().Count;
            var program = new Program().AddPage(1).AddArea(1, 0, 0, 64, 16).AddInternalText(1, "AB", uid: 301)
                .AddArea(1, 64, 0, 64, 16).AddDateTime(1, uid: 302);
            Check(card.Send(program) == Result.Confirmed, "program sent");
            var sent = sim.Frames().Skip(before).ToList();
            Check(sent.Count == 3 && sent[0].Contains("\"name\":\"program index\"") && sent[2].Contains("\"last\":true"),
                "program: index and two materials");

            var tcp = new Card(ip, NetMode.Tcp);
            sim.Expect("page over TCP", () => tcp.PlayShowPage(3), Result.Confirmed, "\"channel\":\"tcp\"", "03fcffff");

            // Raw declarations reach the card as well.
            sim.Expect("raw", () => (Result)Native.PlayImageGroup_Net(Text.Encode(ip), 1, 1, 1, 0, 1, 2, 1, 1, 0, 1, 0),
                Result.Confirmed, "01fe0005000001000200010100ffff");

            ExpectThrows<ArgumentException>("emoji", () => card.SendInternalText("A😀"), "U+1F600", "position 1", "GBK");
            ExpectThrows<ArgumentException>("euro", () => card.SendLineUp("5 €"), "'€'", "U+20AC", "position 2");
            ExpectThrows<ArgumentException>("NUL", () => card.SendLineUp("A\0B"), "NUL byte at position 1");
            Check(sim.Frames().Count == before + 5, "nothing sent for refused texts");

            ReadmeExample.Run(ip);
            Check(sim.Frames().Count == before + 8, "README example: three frames");
        }
    }

    // What a field on the card cannot carry is refused before sending, naming the parameter;
    // the raw declarations pass it on as the library does (the low byte: page 300 is 44).
    static void ArgumentRanges()
    {
        const string ip = "127.203.0.4";
        using (var sim = new VirtualCard("--address", ip, "--listen"))
        {
            var card = new Card(ip);
            var cases = new[] {
                Tuple.Create("page", (Action)(() => card.PlayShowPage(300)), "300"),
                Tuple.Create("level", (Action)(() => card.SetBright(256)), "256"),
                Tuple.Create("typeNo", (Action)(() => card.SendCollectionData("7", typeNo: -1)), "-1"),
                Tuple.Create("head2", (Action)(() => card.SendInternalText("A", head2: 999)), "999"),
                Tuple.Create("layout[9]", (Action)(() => card.SendDateTime(layout: new[] { 1, 1, 1, 1, 1, 1, 0, 1, 1, 400 })), "400"),
                Tuple.Create("head1", (Action)(() => new Program().AddPage(1).AddArea(1, 0, 0, 64, 16).AddInternalText(1, "A", head1: 256)), "256"),
            };
            foreach (var c in cases)
            {
                try
                {
                    c.Item2();
                    Check(false, c.Item1 + ": no ArgumentOutOfRangeException");
                }
                catch (ArgumentOutOfRangeException e)
                {
                    Check(e.ParamName == c.Item1, c.Item1 + ": the exception names " + e.ParamName);
                    Check(e.Message.Contains(c.Item1 + " = " + c.Item3 + " is outside"), c.Item1 + ": " + e.Message);
                }
            }
            Check(sim.Frames().Count == 0, "nothing sent for values out of range");
            sim.Expect("raw page 300", () => (Result)Native.PlayShowPage_Net(Text.Encode(ip), 1, 300), Result.Confirmed,
                "\"page\":44");
            sim.Expect("edge of the range", () => card.PlayShowPage(255), Result.Confirmed, "\"page\":255");
        }
    }

    static void SerialCommands()
    {
        using (var sim = new VirtualCard("--serial", "--link", "{dir}/tty"))
        {
            var line = new SerialLine(61, 9600, device: sim.Link);
            sim.Expect("serial page", () => line.PlayShowPage(4), Result.Confirmed, "\"channel\":\"serial\"",
                "\"hex\":\"fe5c4b891500000066000000000200000004fbffff\"");
            sim.Expect("bar screen", () => line.SendBarScreenContent("测试", screenAddress: 3, colour: 2), Result.Confirmed,
                "\"address\":3", "\"text\":\"测试\"");
            var rs485 = new SerialLine(61, 9600, LineType.Rs485, "1");
            sim.Expect("RS485 page", () => rs485.PlayShowPage(3), Result.Confirmed, "\"form\":\"rs485\"", "\"page\":3");
            int before = sim.Frames().Count;
            Check(rs485.StartPlay() == Result.Failed, "RS485 start is not offered");
            rs485.ThrowOnFailure = true;
            ExpectThrows<TavexException>("RS485 start throws", () => rs485.SetBright(), "SetBright_Com",
                "to the card at RS485 address 1 on COM61", "Failed");
            Check(sim.Frames().Count == before, "nothing sent on RS485 for commands it lacks");
        }
    }

    static void FailureResults()
    {
        var cases = new[] {
            Tuple.Create("refuse2", Result.Refused), Tuple.Create("refuse3", Result.RefusedStatus3),
            Tuple.Create("silent", Result.NoReply), Tuple.Create("garbage", Result.Failed) };
        for (int i = 0; i < cases.Length; i++)
        {
            string ip = "127.203.0." + (10 + i);
            using (new VirtualCard("--address", ip, "--listen", "--reply", cases[i].Item1))
            {
                var card = new Card(ip);
                Check(card.PlayShowPage(2) == cases[i].Item2, cases[i].Item1 + " gives " + cases[i].Item2);
                card.ThrowOnFailure = true;
                try
                {
                    card.PlayShowPage(2);
                    Check(false, cases[i].Item1 + ": no exception");
                }
                catch (TavexException e)
                {
                    Check(e.Result == cases[i].Item2 && e.Call == "PlayShowPage_Net", cases[i].Item1 + ": " + e.Message);
                    Check(e.Card == "card " + ip + " over UDP" && e.Message.StartsWith("PlayShowPage_Net to card " + ip +
                        " over UDP: " + cases[i].Item2.Meaning()), cases[i].Item1 + ": the message names card and call: " + e.Message);
                }
            }
        }
    }

    // The server's card list once it equals `expected`, or as it is after five seconds:
    // cards connect and hang up on their own schedule.
    static string[] ServerCardsOnce(params string[] expected)
    {
        var deadline = DateTime.UtcNow.AddSeconds(5);
        string[] cards;
        while (!(cards = Settings.ServerCards()).SequenceEqual(expected) && DateTime.UtcNow < deadline)
            System.Threading.Thread.Sleep(5);
        return cards;
    }

    static void ServerCards()
    {
        const string first = "127.203.0.20", second = "127.203.0.21";
        const int port = 12400;
        Check(Settings.OpenServer(port) == Result.Confirmed, "server opened");
        try
        {
            Check(Settings.ServerCards().Length == 0, "no cards before any connected");
            using (new VirtualCard("--address", first, "--connect", first + ":" + port))
            {
                Check(ServerCardsOnce(first).SequenceEqual(new[] { first }), "the first card listed");
                using (new VirtualCard("--address", second, "--connect", second + ":" + port))
                {
                    Check(ServerCardsOnce(first, second).SequenceEqual(new[] { first, second }),
                        "both cards listed in the order they connected: " + string.Join(",", Settings.ServerCards()));
                }
                Check(ServerCardsOnce(first).SequenceEqual(new[] { first }),
                    "the card that hung up is no longer listed: " + string.Join(",", Settings.ServerCards()));
            }
        }
        finally
        {
            Check(Settings.CloseServer() == Result.Confirmed, "server closed");
        }
        Check(Settings.ServerCards().Length == 0, "no cards once the server closed");
    }

    // The trace tells of the frame the card read and of the call's result; nothing once unsubscribed.
    static void Traced()
    {
        string ip = "127.203.0.30";
        using (var sim = new VirtualCard("--address", ip, "--listen"))
        {
            var seen = new List<TraceEventArgs>();
            EventHandler<TraceEventArgs> keep = (sender, e) => seen.Add(e);
            LineTrace.Event += keep;
            var card = new Card(ip, NetMode.Udp);
            Result result = card.PlayShowPage(3);
            LineTrace.Event -= keep;
            int told = seen.Count;
            Check(card.PlayShowPage(4) == Result.Confirmed && seen.Count == told, "untraced after unsubscribing");
            Check(result == Result.Confirmed, "traced call confirmed");
            var written = seen.Where(e => e.Kind == TraceKind.Written).Select(e => BitConverter.ToString(e.Bytes).Replace("-", "").ToLowerInvariant()).ToList();
            Check(written.Count == 1 && sim.Frames().Count == 2 && sim.Frames()[0].Contains("\"hex\":\"" + written[0] + "\""),
                  "the traced frame is the one the card read");
            Check(seen.Count > 0 && seen.All(e => e.Line == TraceLine.Udp && e.Peer == ip + ":8800"), "line and peer");
            Check(seen.Count > 0 && seen.Last().Kind == TraceKind.Result && seen.Last().Result == result, "the result last");
            Check(seen.Any(e => e.Kind == TraceKind.Read && e.Bytes.Length == 20), "the answer read");
        }
    }

    static int Main()
    {
        Settings.SetTimeOut(150, 150);  // generous for a busy machine: only unanswered sends wait it out
        Settings.BindNetworkCard("127.0.0.1", 0);  // the system picks the source port
        NetworkCommands();
        ArgumentRanges();
        SerialCommands();
        FailureResults();
        ServerCards();
        Traced();
        Console.WriteLine(failures == 0 ? "all checks passed" : failures + " check(s) failed");
        return failures == 0 ? 0 : 1;
    }
}
