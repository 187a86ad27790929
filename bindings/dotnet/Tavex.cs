// SPDX-License-Identifier: Apache-2.0
// Tavex for C#: every export of libTavex.so / Tavex.dll declared for P/Invoke, texts as
// GBK byte strings, results as an enum, and a small facade (Card, SerialLine, Program).
// The facade reaches the exports through TavexChecked.g.cs, generated at build time by
// generate_checked.py: each argument checked against what its field on the card can carry
// (the ranges table the command-line tool uses), the library found and loaded first
// (Loader). Native below it passes everything on as the library takes it.
//
// Texts cross as zero-terminated GBK bytes, never as the platform's default string
// marshalling (UTF-16, UTF-8 or the ANSI page of the machine would all send other bytes).
// GBK must be available: on Mono the I18N CJK assembly (Debian: libmono-i18n-cjk4.0-cil),
// on .NET Core / .NET 5+ the System.Text.Encoding.CodePages provider, which is registered
// here when present.
using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text;

namespace Tavex
{
    /// <summary>What a sending export returned.</summary>
    public enum Result
    {
        /// <summary>The card confirmed the command.</summary>
        Confirmed = 0,
        /// <summary>Failed without a usable answer (bad arguments, no socket or port, no recognised reply, not offered on the line).</summary>
        Failed = 1,
        /// <summary>No reply within the time-out, or the serial read failed.</summary>
        NoReply = 2,
        /// <summary>The card refused the command (status "2").</summary>
        Refused = 3,
        /// <summary>The card refused the command (status "3", network only).</summary>
        RefusedStatus3 = 4,
        /// <summary>Calling-service family: the serial line did not open.</summary>
        LineNotOpen = 102,
        /// <summary>Calling-service family: not sent.</summary>
        NotSent = 201,
    }

    /// <summary>How a <see cref="Card"/> is reached.</summary>
    public enum NetMode { Udp = 1, Tcp = 2, Server = 3 }

    /// <summary>The kind of serial line.</summary>
    public enum LineType { Rs232 = 1, Rs485 = 2 }

    /// <summary>What each result means.</summary>
    public static class Results
    {
        /// <summary>One line of English for the result (as TavexResultText in tavex.h).</summary>
        public static string Meaning(this Result result)
        {
            switch (result)
            {
                case Result.Confirmed: return "the card confirmed the command";
                case Result.Failed:
                    return "failed without a usable answer (bad arguments, no connection or port, no recognised reply, " +
                        "or not offered on this line)";
                case Result.NoReply: return "no reply from the card within the time-out (or the serial read failed)";
                case Result.Refused: return "the card refused the command (status 2)";
                case Result.RefusedStatus3: return "the card refused the command (status 3)";
                case Result.LineNotOpen: return "the serial line is not open";
                case Result.NotSent: return "not sent";
                default: return "not a Tavex result";
            }
        }
    }

    /// <summary>A command did not return <see cref="Result.Confirmed"/> (only with ThrowOnFailure).</summary>
    public class TavexException : Exception
    {
        public Result Result { get; private set; }
        /// <summary>The export that was called.</summary>
        public string Call { get; private set; }
        /// <summary>The card or line it went to, e.g. "card 192.168.0.231 over UDP".</summary>
        public string Card { get; private set; }

        public TavexException(Result result, string call, string card = null)
            : base(call + (string.IsNullOrEmpty(card) ? "" : " to " + card) + ": " + result.Meaning() + " (" + result +
                ", " + (int)result + ")")
        {
            Result = result;
            Call = call;
            Card = card;
        }
    }

    /// <summary>Refuses what a field on the card cannot carry (the checks are generated from the ranges table).</summary>
    internal static class Ranges
    {
        internal static void Check(int value, int low, int high, string parameter, string export, string argument)
        {
            if (value < low || value > high)
                throw new ArgumentOutOfRangeException(parameter, value, string.Format(
                    "{0} = {1} is outside {2}..{3}, what the card's field for {4}'s {5} can carry",
                    parameter, value, low, high, export, argument));
        }
    }

    /// <summary>Finds the native library and loads it before the first call, so that neither
    /// LD_LIBRARY_PATH nor a dllmap naming a path is needed. The first that exists of:
    /// TAVEX_LIBRARY; libTavex.so / Tavex.dll beside this assembly; runtimes/RID/native/ below
    /// this assembly's folder (a build's output) or two folders up (lib/FRAMEWORK/ of the NuGet
    /// package); RID is linux-x64, win-x64 or win-x86. With none of them, the runtime's own
    /// search takes over: on Mono the assembly's dllmap names libTavex.so.1, which libtavex1
    /// installs; on Windows Tavex.dll is looked for beside the program and on the PATH.</summary>
    public static class Loader
    {
        private static readonly object gate = new object();
        private static bool tried;
        private static string loaded;

        /// <summary>The file loaded, or null when the runtime's own search was left to find it.</summary>
        public static string Load()
        {
            lock (gate)
            {
                if (!tried)
                {
                    tried = true;
                    foreach (string path in Candidates())
                    {
                        if (File.Exists(path) && Open(Path.GetFullPath(path)))
                        {
                            loaded = Path.GetFullPath(path);
                            break;
                        }
                    }
                }
                return loaded;
            }
        }

        private static bool Windows { get { return Path.DirectorySeparatorChar == '\\'; } }

        private static IEnumerable<string> Candidates()
        {
            string fromEnvironment = Environment.GetEnvironmentVariable("TAVEX_LIBRARY");
            if (!string.IsNullOrEmpty(fromEnvironment)) yield return fromEnvironment;
            string file = Windows ? "Tavex.dll" : "libTavex.so";
            string rid = Windows ? (IntPtr.Size == 8 ? "win-x64" : "win-x86") : "linux-x64";
            string location = typeof(Loader).Assembly.Location;
            if (string.IsNullOrEmpty(location)) yield break;
            string here = Path.GetDirectoryName(location);
            yield return Path.Combine(here, file);
            yield return Path.Combine(Path.Combine(Path.Combine(Path.Combine(here, "runtimes"), rid), "native"), file);
            yield return Path.Combine(Path.Combine(Path.Combine(Path.Combine(Path.Combine(Path.Combine(here, ".."), ".."),
                "runtimes"), rid), "native"), file);
        }

        // Once loaded, the runtime's own binding of "Tavex" finds this copy: Windows by its
        // module name, the Linux loader by its SONAME libTavex.so.1 (the name the dllmap gives).
        private static bool Open(string path)
        {
            if (Windows) return LoadLibraryW(path) != IntPtr.Zero;
            return dlopen(path, RtldNow | RtldGlobal) != IntPtr.Zero;
        }

        private const int RtldNow = 2, RtldGlobal = 0x100;
        [DllImport("kernel32.dll", CharSet = CharSet.Unicode)] private static extern IntPtr LoadLibraryW(string path);
        [DllImport("libdl.so.2")] private static extern IntPtr dlopen(string path, int flags);
    }

    /// <summary>Texts for the library: GBK for what a card shows, the file system's bytes for paths.</summary>
    public static class Text
    {
        private static Encoding gbk;
        private static readonly object loading = new object();

        /// <summary>The strict GBK encoding (code page 936).</summary>
        public static Encoding Gbk
        {
            get
            {
                lock (loading)
                {
                    if (gbk == null) gbk = LoadGbk();
                    return gbk;
                }
            }
        }

        private static Encoding LoadGbk()
        {
            // .NET Core and .NET 5+ keep code pages in a provider that must be registered;
            // through reflection so that this file also compiles where it does not exist.
            Type provider = Type.GetType("System.Text.CodePagesEncodingProvider, System.Text.Encoding.CodePages");
            MethodInfo register = typeof(Encoding).GetMethod("RegisterProvider");
            if (provider != null && register != null)
            {
                object instance = provider.GetProperty("Instance").GetValue(null, null);
                register.Invoke(null, new[] { instance });
            }
            try
            {
                return Encoding.GetEncoding(936, EncoderFallback.ExceptionFallback, DecoderFallback.ExceptionFallback);
            }
            catch (Exception e)
            {
                throw new NotSupportedException("GBK (code page 936) is not available. On Mono install the I18N CJK " +
                    "assembly (Debian: libmono-i18n-cjk4.0-cil); on .NET Core reference System.Text.Encoding.CodePages.", e);
            }
        }

        /// <summary>GBK bytes of <paramref name="text"/> with the terminating zero; null stays null.
        /// A character GBK cannot carry throws ArgumentException naming it.</summary>
        public static byte[] Encode(string text, string what = "text")
        {
            if (text == null) return null;
            byte[] bytes;
            try
            {
                bytes = Gbk.GetBytes(text);
            }
            catch (EncoderFallbackException e)
            {
                throw Unwritable(text, e.Index, what);
            }
            // Some encoders map what GBK lacks to a look-alike byte instead of failing:
            // what does not come back unchanged cannot be written either.
            if (Gbk.GetString(bytes) != text) throw Unwritable(text, FirstUnwritable(text), what);
            return Terminated(bytes, what);
        }

        /// <summary>A file or device path as the library opens it: the system's ANSI code page on Windows, UTF-8 elsewhere.</summary>
        public static byte[] EncodePath(string path, string what = "path")
        {
            if (path == null) return null;
            Encoding encoding;
            if (Path.DirectorySeparatorChar == '\\')
            {
                Encoding unused = Gbk;  // registers the code-page provider where one is needed
                encoding = Encoding.GetEncoding(GetACP(), EncoderFallback.ExceptionFallback, DecoderFallback.ExceptionFallback);
            }
            else
            {
                encoding = new UTF8Encoding(false, true);
            }
            try
            {
                return Terminated(encoding.GetBytes(path), what);
            }
            catch (EncoderFallbackException e)
            {
                throw new ArgumentException(what + ": the character at position " + e.Index + " is not in the ANSI code page");
            }
        }

        // The code page the C runtime opens narrow paths in (Windows only; bound on first use).
        [DllImport("kernel32.dll")] private static extern int GetACP();

        private static byte[] Terminated(byte[] bytes, string what)
        {
            int nul = Array.IndexOf(bytes, (byte)0);
            if (nul >= 0)
                throw new ArgumentException(what + " holds a NUL byte at position " + nul + "; the library would stop reading there");
            byte[] terminated = new byte[bytes.Length + 1];
            Buffer.BlockCopy(bytes, 0, terminated, 0, bytes.Length);
            return terminated;
        }

        private static int FirstUnwritable(string text)
        {
            for (int i = 0; i < text.Length; i++)
            {
                int length = char.IsHighSurrogate(text[i]) && i + 1 < text.Length ? 2 : 1;
                string one = text.Substring(i, length);
                try
                {
                    if (Gbk.GetString(Gbk.GetBytes(one)) != one) return i;
                }
                catch (EncoderFallbackException)
                {
                    return i;
                }
                i += length - 1;
            }
            return 0;
        }

        private static ArgumentException Unwritable(string text, int index, string what)
        {
            index = Math.Max(0, Math.Min(index, text.Length - 1));
            int code = char.ConvertToUtf32(text, index);
            string character = char.ConvertFromUtf32(code);
            return new ArgumentException(string.Format("{0}: the character '{1}' (U+{2:X4}) at position {3} cannot be written in GBK",
                what, character, code, index));
        }
    }

    /// <summary>Every export, declared as include/tavex.h declares it. Texts are zero-terminated
    /// GBK byte arrays (<see cref="Text.Encode"/>); null passes a null pointer.</summary>
    public static class Native
    {
        private const string Library = "Tavex";
        private const CallingConvention Convention = CallingConvention.StdCall;

        // settings
        [DllImport(Library, CallingConvention = Convention)] public static extern void SetTimeOut(int sendTimeOut, int receiveTimeOut);
        [DllImport(Library, CallingConvention = Convention)] public static extern void SetReceiveTimeOut(int timeOut);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SetReSendTimes(int sendTimes);
        [DllImport(Library, CallingConvention = Convention)] public static extern int BindNetworkCard(byte[] ip, int port);
        [DllImport(Library, CallingConvention = Convention)] public static extern void SetChnCodeMode(int codeMode);
        [DllImport(Library, CallingConvention = Convention)] public static extern int MapComPort(int comPort, byte[] devicePath);
        // card connection server
        [DllImport(Library, CallingConvention = Convention)] public static extern int OpenServer(int port);
        [DllImport(Library, CallingConvention = Convention)] public static extern int CloseServer();
        [DllImport(Library, CallingConvention = Convention)] public static extern int GetServerCards([Out] byte[] buffer, int size);
        [DllImport(Library, CallingConvention = Convention)] public static extern int WaitServerCardsChange(int seen, int timeoutMs);
        [DllImport(Library, CallingConvention = Convention)] public static extern int DropServerCard(byte[] ip);
        // trace
        /// <summary>TavexTraceEvent of the header.</summary>
        [StructLayout(LayoutKind.Sequential)]
        public struct TraceEvent
        {
            public int Kind, Line;
            public IntPtr Peer;
            public int Attempt;
            public IntPtr Bytes;
            public int Length, Milliseconds, Result;
            public IntPtr Note;
        }
        [UnmanagedFunctionPointer(Convention)] public delegate void TraceCallback(IntPtr traceEvent, IntPtr context);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SetTraceCallback(Native.TraceCallback callback, System.IntPtr context);
        // play and device control
        [DllImport(Library, CallingConvention = Convention)] public static extern int StartPlay_Net(byte[] ip, int netMode);
        [DllImport(Library, CallingConvention = Convention)] public static extern int StartPlay_Com(byte[] rs485Address, int lineType, int comPort, int baudRate);
        [DllImport(Library, CallingConvention = Convention)] public static extern int StopPlay_Net(byte[] ip, int netMode);
        [DllImport(Library, CallingConvention = Convention)] public static extern int StopPlay_Com(byte[] rs485Address, int lineType, int comPort, int baudRate);
        [DllImport(Library, CallingConvention = Convention)] public static extern int PlayShowPage_Net(byte[] ip, int netMode, int page);
        [DllImport(Library, CallingConvention = Convention)] public static extern int PlayShowPage_Com(byte[] rs485Address, int lineType, int comPort, int baudRate, int page);
        [DllImport(Library, CallingConvention = Convention)] public static extern int RelaySwitch_Net(byte[] ip, int netMode, int relayNo, int state);
        [DllImport(Library, CallingConvention = Convention)] public static extern int RelaySwitch_Com(byte[] rs485Address, int lineType, int comPort, int baudRate, int relayNo, int state);
        [DllImport(Library, CallingConvention = Convention)] public static extern int RelayDelay_Net(byte[] ip, int netMode, int relayNo, int delay);
        [DllImport(Library, CallingConvention = Convention)] public static extern int RelayDelay_Com(byte[] rs485Address, int lineType, int comPort, int baudRate, int relayNo, int delay);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SetBright_Net(byte[] ip, int netMode, int option, int level);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SetBright_Com(byte[] rs485Address, int lineType, int comPort, int baudRate, int option, int level);
        // collected data
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendCollectionData_Net(byte[] text, byte[] ip, int netMode, int typeNo, int extra1, int extra2, int extra3);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendCollectionData_Com(byte[] text, byte[] rs485Address, int lineType, int comPort, int baudRate, int typeNo, int extra1, int extra2, int extra3);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendMulCollectionData_Net(byte[] text, byte[] ip, int netMode, int typeNo, int spare, int extra1, int extra2, int extra3, int index, int total);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendMulCollectionData_Com(byte[] text, byte[] rs485Address, int lineType, int comPort, int baudRate, int typeNo, int spare, int extra1, int extra2, int extra3, int index, int total);
        // internal text
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendInternalText_Net(byte[] text, byte[] ip, int netMode, int width, int height, int uid, int colourMode, int head1, int head2, int head3, int extra1, int extra2, int extra3, int optionDigit, int switchFlag, int rawByte);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendInternalText_Net_Custom(byte[] text, byte[] ip, int netMode, int width, int height, int uid, int colourMode, int head1, int head2, int head3, int extra1, int extra2, int extra3, int optionDigit, int switchValue);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendInternalText_Com(byte[] text, byte[] rs485Address, int lineType, int comPort, int baudRate, int width, int height, int uid, int colourMode, int head1, int head2, int head3, int extra1, int extra2, int extra3, int optionDigit, int switchFlag, int rawByte);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendMulInternalText_Net(byte[] text, byte[] ip, int netMode, int width, int height, int uid, int colourMode, int head1, int head2, int head3, int extra1, int extra2, int extra3, int optionDigit, int switchFlag, int rawByte, int index, int total);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendMulInternalText_Com(byte[] text, byte[] rs485Address, int lineType, int comPort, int baudRate, int width, int height, int uid, int colourMode, int head1, int head2, int head3, int extra1, int extra2, int extra3, int optionDigit, int switchFlag, int rawByte, int index, int total);
        // voice
        [DllImport(Library, CallingConvention = Convention)] public static extern int PlayVoice_Net(byte[] text, byte[] ip, byte[] rs485Address, int netMode, int forwardPort);
        [DllImport(Library, CallingConvention = Convention)] public static extern int PlayVoice2_Net(byte[] text, byte[] ip, byte[] rs485Address, int netMode, int forwardPort, int volume, int soundPrefix, int voiceTag);
        [DllImport(Library, CallingConvention = Convention)] public static extern int PlayVoice_Com(byte[] text, byte[] rs485Address, int lineType, int comPort, int baudRate);
        [DllImport(Library, CallingConvention = Convention)] public static extern int PlayVoice2_Com(byte[] text, byte[] rs485Address, int lineType, int comPort, int baudRate, int volume, int soundPrefix, int voiceTag);
        // queue-calling lines
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendLineUp_Net(byte[] text, byte[] ip, int netMode, int stopTime, int colour, int windowNo, int flash);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendLineUp2_Net(byte[] text, byte[] ip, int netMode, int stopTime, int colour, int windowNo, int flash, int charsPerPage);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendLineUp_Com(byte[] text, byte[] rs485Address, int lineType, int comPort, int baudRate, int stopTime, int colour, int windowNo, int flash);
        // date, time and clock check
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendDateTime_Net(byte[] ip, int netMode, int uid, int colourMode, int d1, int d2, int d3, int d4, int d5, int d6, int d7, int d8, int d9, int d10, int head3, int rawByte);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendDateTime_Com(byte[] rs485Address, int lineType, int comPort, int baudRate, int uid, int colourMode, int d1, int d2, int d3, int d4, int d5, int d6, int d7, int d8, int d9, int d10, int head3, int rawByte);
        [DllImport(Library, CallingConvention = Convention)] public static extern int TimeCheck_Net(byte[] ip, int netMode);
        [DllImport(Library, CallingConvention = Convention)] public static extern int TimeCheck_Com(byte[] rs485Address, int lineType, int comPort, int baudRate);
        // coordinate text
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendCoordinateText_Net(byte[] text, byte[] ip, int netMode, int x, int y, int extra1, int extra2, int extra3);
        // bar screens
        [DllImport(Library, CallingConvention = Convention)] public static extern int SetParams4BarScreen_Com(int lineType, int comPort, int baudRate, int address, int value1, int value2, int choice, int level, int switchValue);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendContent2BarScreen_Com(byte[] text, int lineType, int comPort, int baudRate, int address, int colour, int charsPerScreen, int totalScreens, int subScreenNo, int loopTimes, int moveIn, int moveOut, int stopTime, int speed, int flashStart, int flashLength, int powerOffSave);
        // display programs
        [DllImport(Library, CallingConvention = Convention)] public static extern int AddShowPage(int pageNo, byte[] startTime, byte[] endTime, int pageParam);
        [DllImport(Library, CallingConvention = Convention)] public static extern int AddArea(int pageNo, int x, int y, int width, int height);
        [DllImport(Library, CallingConvention = Convention)] public static extern int AddTemplate_InternalText(int pageNo, byte[] text, int uid, int colourMode, int p1, int p2, int p3, int p4, int p5, int p6, int spare);
        [DllImport(Library, CallingConvention = Convention)] public static extern int AddTemplate_CollectData(int pageNo, byte[] text, int typeNo, int colourMode, int c1, int c2, int c3);
        [DllImport(Library, CallingConvention = Convention)] public static extern int AddTemplate_DateTime(int pageNo, int uid, int colourMode, int d1, int d2, int d3, int d4, int d5, int d6, int d7, int d8, int d9, int d10, int d11, int spare);
        [DllImport(Library, CallingConvention = Convention)] public static extern int AddTemplate_ImageGroup(int pageNo, byte[] imagePaths, int uid, int colourMode, int p1, int p2, int p3);
        [DllImport(Library, CallingConvention = Convention)] public static extern int AddTemplate_LineUp(int pageNo, byte[] text, int a3, int a4, int a5, int a6, int a7, int a8);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendTemplateData_Net(byte[] ip, int mode);
        // image groups and multimedia
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendImageGroup_Net(byte[] path, byte[] ip, int mode, int width, int height, int uid, int colourMode, int b10, int b11, int b12, int sel35, int flag34, int imageNo, int imageCount);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendImageGroup_Com(byte[] path, byte[] rs485Address, int lineType, int comPort, int baudRate, int width, int height, int uid, int colourMode, int b10, int b11, int b12, int sel35, int flag34, int imageNo, int imageCount);
        [DllImport(Library, CallingConvention = Convention)] public static extern int PlayImageGroup_Net(byte[] ip, int mode, int p1, int p2, int p3, int p4, int p5, int p6, int p7, int p8, int p9, int p10);
        [DllImport(Library, CallingConvention = Convention)] public static extern int PlayImageGroup_Com(byte[] rs485Address, int lineType, int comPort, int baudRate, int p1, int p2, int p3, int p4, int p5, int p6, int p7, int p8, int p9, int p10);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendMultimedia_Net(byte[] path, byte[] ip, int mode, int longForm, int x, int y, int width, int height, int colourMode, int a10, int a11);
        // calling-service family
        [DllImport(Library, CallingConvention = Convention)] public static extern int OpenConnection(byte[] deviceModel, int portType, int port, int baudRate, int connectionType, int timeout, sbyte extendedPort);
        [DllImport(Library, CallingConvention = Convention)] public static extern int CloseConnection();
        [DllImport(Library, CallingConvention = Convention)] public static extern int InitLED(int ledType, int left, int top, int width, int height, int rows, int cols);
        [DllImport(Library, CallingConvention = Convention)] public static extern int ClearLED(int ledType);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SetLedShowStyle(int ledType, byte[] logicId, int speed, int wait, int @in, int format);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendStrToLed(int ledType, int ledNo, byte[] logicId, int where, int cols, byte[] pcString);
        [DllImport(Library, CallingConvention = Convention)] public static extern int GetDeviceStatus(byte[] deviceStatus);
        [DllImport(Library, CallingConvention = Convention)] public static extern int SendAudio(int audioType, int audioNo, byte[] queueNo, int wndNo);
    }

    /// <summary>The library's process-wide settings and its card connection server.</summary>
    public static class Settings
    {
        /// <summary>Send and receive time-outs in milliseconds (default 100).</summary>
        public static void SetTimeOut(int sendMs, int receiveMs) { Checked.SetTimeOut(sendMs, receiveMs); }
        /// <summary>Re-sends after an unanswered attempt (0: one attempt).</summary>
        public static int SetReSendTimes(int times) { return Checked.SetReSendTimes(times); }
        /// <summary>Local address and port of UDP sends ("127.0.0.1": any address; port 0: the system's choice).</summary>
        public static int BindNetworkCard(string ip, int port) { return Checked.BindNetworkCard(Text.Encode(ip, "ip"), port); }
        /// <summary>Makes COM&lt;port&gt; open <paramref name="device"/>; null removes the mapping.</summary>
        public static void MapComPort(int port, string device)
        {
            if (Checked.MapComPort(port, Text.EncodePath(device, "device path")) != 0)
                throw new ArgumentException("COM" + port + " cannot be mapped to " + device);
        }
        public static Result OpenServer(int port) { return (Result)Checked.OpenServer(port); }
        public static Result CloseServer() { return (Result)Checked.CloseServer(); }
        /// <summary>IP addresses of the cards connected to the card server, in the order they connected.</summary>
        public static string[] ServerCards()
        {
            int size = -Checked.GetServerCards(null, 0);
            for (;;)
            {
                var buffer = new byte[Math.Max(size, 1)];
                int count = Checked.GetServerCards(buffer, buffer.Length);
                if (count >= 0)
                {
                    int end = Array.IndexOf(buffer, (byte)0);
                    string text = Encoding.ASCII.GetString(buffer, 0, end < 0 ? 0 : end);
                    return text.Length == 0 ? new string[0] : text.Split(',');
                }
                size = -count;  // a card connected between the two calls: ask with the size needed now
            }
        }
    }

    /// <summary>Shared result handling of the facade classes.</summary>
    public abstract class Line
    {
        /// <summary>Throw a <see cref="TavexException"/> instead of returning a failure.</summary>
        public bool ThrowOnFailure { get; set; }

        /// <summary>The card or line, as exceptions name it.</summary>
        protected abstract string Where { get; }

        protected Result Finish(string call, int code)
        {
            Result result = (Result)code;
            if (ThrowOnFailure && result != Result.Confirmed) throw new TavexException(result, call, Where);
            return result;
        }
    }

    /// <summary>A card on the network: <c>new Card("192.168.0.231", NetMode.Udp)</c>.</summary>
    public sealed class Card : Line
    {
        private readonly byte[] ip;
        public string Ip { get; private set; }
        public NetMode Mode { get; private set; }

        public Card(string ip, NetMode mode = NetMode.Udp)
        {
            Ip = ip;
            Mode = mode;
            this.ip = Text.Encode(ip, "ip");
        }

        private int M { get { return (int)Mode; } }

        protected override string Where
        {
            get { return "card " + Ip + " over " + (Mode == NetMode.Server ? "the card server" : Mode.ToString().ToUpperInvariant()); }
        }

        public Result StartPlay() { return Finish("StartPlay_Net", Checked.StartPlay_Net(ip, M)); }
        public Result StopPlay() { return Finish("StopPlay_Net", Checked.StopPlay_Net(ip, M)); }
        public Result PlayShowPage(int page = 1) { return Finish("PlayShowPage_Net", Checked.PlayShowPage_Net(ip, M, page)); }
        public Result RelaySwitch(int relay, int state) { return Finish("RelaySwitch_Net", Checked.RelaySwitch_Net(ip, M, relay, state)); }
        public Result RelayDelay(int relay, int delay) { return Finish("RelayDelay_Net", Checked.RelayDelay_Net(ip, M, relay, delay)); }
        public Result SetBright(int level = 6, int option = 0) { return Finish("SetBright_Net", Checked.SetBright_Net(ip, M, option, level)); }
        public Result TimeCheck() { return Finish("TimeCheck_Net", Checked.TimeCheck_Net(ip, M)); }

        public Result SendCollectionData(string text, int typeNo = 41, int extra1 = 1, int extra2 = 1, int extra3 = 1)
        {
            return Finish("SendCollectionData_Net", Checked.SendCollectionData_Net(Text.Encode(text), ip, M, typeNo, extra1, extra2, extra3));
        }

        public Result SendInternalText(string text, int width = 192, int height = 64, int uid = 1, int colourMode = 0,
            int head1 = 9, int head2 = 1, int head3 = 1, int extra1 = 3, int extra2 = 1, int extra3 = 3,
            int optionDigit = 1, int switchFlag = 0, int rawByte = 0)
        {
            return Finish("SendInternalText_Net", Checked.SendInternalText_Net(Text.Encode(text), ip, M, width, height, uid,
                colourMode, head1, head2, head3, extra1, extra2, extra3, optionDigit, switchFlag, rawByte));
        }

        /// <summary>Speech through the card's port <paramref name="forwardPort"/> (1, 2 RS232; 3 RS485);
        /// a volume, prompt sound (1..3) or voice (1, 2) of -1 leaves its tag out.</summary>
        public Result PlayVoice(string text, int forwardPort = 1, int volume = -1, int soundPrefix = -1, int voiceTag = -1)
        {
            byte[] none = Text.Encode("");
            if (volume < 0 && soundPrefix < 0 && voiceTag < 0)
                return Finish("PlayVoice_Net", Checked.PlayVoice_Net(Text.Encode(text), ip, none, M, forwardPort));
            return Finish("PlayVoice2_Net", Checked.PlayVoice2_Net(Text.Encode(text), ip, none, M, forwardPort, volume, soundPrefix, voiceTag));
        }

        public Result SendLineUp(string text, int stopTime = 1, int colour = 1, int windowNo = 1, bool flash = false)
        {
            return Finish("SendLineUp_Net", Checked.SendLineUp_Net(Text.Encode(text), ip, M, stopTime, colour, windowNo, flash ? 1 : 0));
        }

        public Result SendDateTime(int uid = 1, int colourMode = 0, int[] layout = null, int head3 = 2)
        {
            int[] d = layout ?? new[] { 1, 1, 1, 1, 1, 1, 0, 1, 1, 1 };
            if (d.Length != 10) throw new ArgumentException("layout takes ten values");
            return Finish("SendDateTime_Net", Checked.SendDateTime_Net(ip, M, uid, colourMode, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], head3, 0));
        }

        public Result SendCoordinateText(string text, int x, int y, int extra1 = 1, int extra2 = 1, int extra3 = 1)
        {
            return Finish("SendCoordinateText_Net", Checked.SendCoordinateText_Net(Text.Encode(text), ip, M, x, y, extra1, extra2, extra3));
        }

        /// <summary>Sends the BMP or PNG files as one image group for a width x height area.</summary>
        public Result SendImageGroup(string[] paths, int width, int height, int uid = 1, int colourMode = 0)
        {
            if (paths == null || paths.Length == 0) throw new ArgumentException("an image group needs at least one image");
            int result = 0;
            for (int i = 0; i < paths.Length && result == 0; i++)
                result = Checked.SendImageGroup_Net(Text.EncodePath(paths[i]), ip, M, width, height, uid, colourMode, 9, 2, 1, 1, 0, i + 1, paths.Length);
            return Finish("SendImageGroup_Net", result);
        }

        /// <summary>Sends a program built with <see cref="Program"/>.</summary>
        public Result Send(Program program) { return Finish("SendTemplateData_Net", program.SendTo(ip, M)); }
    }

    /// <summary>A card on serial port COM&lt;port&gt;: RS232, or RS485 with an address.</summary>
    public sealed class SerialLine : Line
    {
        private readonly byte[] address;
        private readonly string addressText;
        public int Port { get; private set; }
        public int BaudRate { get; private set; }
        public LineType Type { get; private set; }

        /// <param name="port">the port number: COM&lt;port&gt;</param>
        /// <param name="baudRate">the line's speed</param>
        /// <param name="type">RS232, or RS485 with <paramref name="address"/></param>
        /// <param name="address">the card's address on an RS485 line</param>
        /// <param name="device">maps the port to a device path first, e.g. "/dev/ttyUSB0"</param>
        public SerialLine(int port, int baudRate = 9600, LineType type = LineType.Rs232, string address = "1", string device = null)
        {
            Port = port;
            BaudRate = baudRate;
            Type = type;
            this.address = Text.Encode(address, "RS485 address");
            addressText = address;
            if (device != null) Settings.MapComPort(port, device);
        }

        private int L { get { return (int)Type; } }

        protected override string Where
        {
            get { return Type == LineType.Rs485 ? "the card at RS485 address " + addressText + " on COM" + Port : "the card on COM" + Port; }
        }

        public Result StartPlay() { return Finish("StartPlay_Com", Checked.StartPlay_Com(address, L, Port, BaudRate)); }
        public Result StopPlay() { return Finish("StopPlay_Com", Checked.StopPlay_Com(address, L, Port, BaudRate)); }
        public Result PlayShowPage(int page = 1) { return Finish("PlayShowPage_Com", Checked.PlayShowPage_Com(address, L, Port, BaudRate, page)); }
        public Result RelaySwitch(int relay, int state) { return Finish("RelaySwitch_Com", Checked.RelaySwitch_Com(address, L, Port, BaudRate, relay, state)); }
        public Result SetBright(int level = 6, int option = 0) { return Finish("SetBright_Com", Checked.SetBright_Com(address, L, Port, BaudRate, option, level)); }
        public Result TimeCheck() { return Finish("TimeCheck_Com", Checked.TimeCheck_Com(address, L, Port, BaudRate)); }

        public Result SendCollectionData(string text, int typeNo = 41, int extra1 = 1, int extra2 = 1, int extra3 = 1)
        {
            return Finish("SendCollectionData_Com", Checked.SendCollectionData_Com(Text.Encode(text), address, L, Port, BaudRate, typeNo, extra1, extra2, extra3));
        }

        public Result SendInternalText(string text, int width = 192, int height = 64, int uid = 1, int colourMode = 0,
            int head1 = 9, int head2 = 1, int head3 = 1, int extra1 = 3, int extra2 = 1, int extra3 = 3,
            int optionDigit = 1, int switchFlag = 0, int rawByte = 0)
        {
            return Finish("SendInternalText_Com", Checked.SendInternalText_Com(Text.Encode(text), address, L, Port, BaudRate, width, height,
                uid, colourMode, head1, head2, head3, extra1, extra2, extra3, optionDigit, switchFlag, rawByte));
        }

        public Result PlayVoice(string text) { return Finish("PlayVoice_Com", Checked.PlayVoice_Com(Text.Encode(text), address, L, Port, BaudRate)); }

        /// <summary>A text on a single-line bar screen (RS232 only).</summary>
        public Result SendBarScreenContent(string text, int screenAddress = 0, int colour = 1, int charsPerScreen = 4,
            int loopTimes = 0, int moveIn = 0, int moveOut = 0, int stopTime = 1, int speed = 1, bool powerOffSave = false)
        {
            return Finish("SendContent2BarScreen_Com", Checked.SendContent2BarScreen_Com(Text.Encode(text), L, Port, BaudRate, screenAddress,
                colour, charsPerScreen, 1, 1, loopTimes, moveIn, moveOut, stopTime, speed, 0, 0, powerOffSave ? 1 : 0));
        }
    }

    /// <summary>A display program, built here step by step and handed to the library in one
    /// go by <see cref="Card.Send"/>. Templates go to the named page's last area.</summary>
    public sealed class Program
    {
        private readonly List<Func<int>> steps = new List<Func<int>>();

        public Program AddPage(int pageNo, string start = "00:00", string end = "24:00")
        {
            byte[] s = Text.Encode(start, "start"), e = Text.Encode(end, "end");
            Checks.AddShowPage(pageNo, s, e, 0);
            steps.Add(() => Checked.AddShowPage(pageNo, s, e, 0));
            return this;
        }

        public Program AddArea(int pageNo, int x, int y, int width, int height)
        {
            Checks.AddArea(pageNo, x, y, width, height);
            steps.Add(() => Checked.AddArea(pageNo, x, y, width, height));
            return this;
        }

        public Program AddInternalText(int pageNo, string text, int uid = 1, int colourMode = 0,
            int head1 = 9, int head2 = 1, int head3 = 1, int extra1 = 3, int extra2 = 1, int extra3 = 3)
        {
            byte[] t = Text.Encode(text);
            Checks.AddTemplate_InternalText(pageNo, t, uid, colourMode, head1, head2, head3, extra1, extra2, extra3, 0);
            steps.Add(() => Checked.AddTemplate_InternalText(pageNo, t, uid, colourMode, head1, head2, head3, extra1, extra2, extra3, 0));
            return this;
        }

        public Program AddDateTime(int pageNo, int uid = 1, int colourMode = 0)
        {
            Checks.AddTemplate_DateTime(pageNo, uid, colourMode, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 2, 0);
            steps.Add(() => Checked.AddTemplate_DateTime(pageNo, uid, colourMode, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 2, 0));
            return this;
        }

        internal int SendTo(byte[] ip, int mode)
        {
            for (int i = 0; i < steps.Count; i++)
            {
                if (steps[i]() != 0) throw new InvalidOperationException("program step " + (i + 1) + " was refused by the library");
            }
            return Checked.SendTemplateData_Net(ip, mode);
        }
    }

    /// <summary>What a <see cref="LineTrace"/> event tells.</summary>
    public enum TraceKind { Attempt = 1, Written = 2, Read = 3, TimedOut = 4, Note = 5, Result = 6 }

    /// <summary>The line a traced call went over (<see cref="Serial"/>: the `_Com` commands).</summary>
    public enum TraceLine { Udp = 1, Tcp = 2, Server = 3, Serial = 4, Calling = 5 }

    /// <summary>One thing a call did on its line: the bytes it wrote or read, an attempt, a time-out, its result.</summary>
    public sealed class TraceEventArgs : EventArgs
    {
        public TraceKind Kind { get; internal set; }
        public TraceLine Line { get; internal set; }
        public string Peer { get; internal set; }
        public int Attempt { get; internal set; }
        public byte[] Bytes { get; internal set; }
        public int Milliseconds { get; internal set; }
        public Result Result { get; internal set; }
        public string Note { get; internal set; }
    }

    /// <summary>Every frame and answer on every line: subscribe to <see cref="Event"/> and the
    /// library tells of each, on the thread that made the call, inside it, until the last
    /// handler is removed. A handler must not call the library. An exception a handler throws is dropped: nothing may unwind
    /// through the library.</summary>
    public static class LineTrace
    {
        static readonly object gate = new object();
        static EventHandler<TraceEventArgs> handlers;
        static Native.TraceCallback callback;  // kept alive while the library holds it

        public static event EventHandler<TraceEventArgs> Event
        {
            add
            {
                lock (gate)
                {
                    handlers += value;
                    if (callback != null || handlers == null) return;
                    callback = Forward;
                    Native.SetTraceCallback(callback, IntPtr.Zero);
                }
            }
            remove
            {
                lock (gate)
                {
                    handlers -= value;
                    if (handlers != null || callback == null) return;
                    // Once this returns no call of the callback runs any more.
                    Native.SetTraceCallback(null, IntPtr.Zero);
                    callback = null;
                }
            }
        }

        static void Forward(IntPtr traceEvent, IntPtr context)
        {
            try
            {
                var e = (Native.TraceEvent)Marshal.PtrToStructure(traceEvent, typeof(Native.TraceEvent));
                var bytes = new byte[e.Bytes == IntPtr.Zero ? 0 : Math.Max(e.Length, 0)];
                if (bytes.Length > 0) Marshal.Copy(e.Bytes, bytes, 0, bytes.Length);
                var args = new TraceEventArgs
                {
                    Kind = (TraceKind)e.Kind,
                    Line = (TraceLine)e.Line,
                    Peer = Marshal.PtrToStringAnsi(e.Peer) ?? "",
                    Attempt = e.Attempt,
                    Bytes = bytes,
                    Milliseconds = e.Milliseconds,
                    Result = (Result)e.Result,
                    Note = Marshal.PtrToStringAnsi(e.Note) ?? "",
                };
                var h = handlers;
                if (h != null) h(null, args);
            }
            catch (Exception)
            {
            }
        }
    }
}
