#pragma once
#include <cstdint>
#include <string>

// Where the fake fleet drives: one of a few large cities of the gazetteer, and for every vehicle a
// closed route through it made from the seed. A vehicle's state is a pure function of (vehicle,
// seconds of the fleet's clock), so tests and benchmarks can tell where it is without asking the
// platform: it drives its loop at its own speed, stops now and then for a while (parked, the
// parked seconds growing) and drives on from where it stopped; a few vehicles have no fix at all.
// CFakeRoutes(city).At(i, t) with the default seed is where the fake platform's vehicle i (the i-th
// of its generated fleet, whatever its size) is at second t of the platform's clock
// (CFakePlatform::FleetSeconds). It shares nothing and allocates nothing: safe and cheap from any thread.
class CFakeRoutes {
public:
    // A city: the centre the operator's map starts at and the box the fleet never leaves (degrees,
    // north and east positive).
    struct City {
        const char* name;
        double latitude, longitude;
        double south, west, north, east;
    };
    // The cities by name, any case ("singapore", "london", "sydney", "shenzhen"); null for others.
    static const City* FindCity(const std::string& name);
    static const City& DefaultCity();
    // "singapore|london|...", for usage texts.
    static std::string CityNames();

    // Status word 1 as the devices report it: bit 0 a valid fix, bit 1 the engine on, bit 13 parked.
    // The other bits set are those of a healthy device (recording, disk and network in order), so
    // that only parking and a lost fix change how a vehicle shows.
    static constexpr uint32_t kFix = 1u << 0;
    static constexpr uint32_t kEngineOn = 1u << 1;
    static constexpr uint32_t kParked = 1u << 13;
    static constexpr uint32_t kHealthy = 1u << 7 | 1u << 8 | 1u << 10;

    struct State {
        int32_t nLongitude;  // millionths of a degree
        int32_t nLatitude;
        uint32_t nSpeed;         // tenths of km/h; 0 while parked
        uint32_t nHeading;       // degrees clockwise from north, 0 to 359
        uint32_t nStatus;        // status word 1
        int32_t nParkedSeconds;  // 0 while driving
        int32_t nMileage;        // metres
    };

    explicit CFakeRoutes(const City& city = DefaultCity(), uint32_t seed = 20120113);
    const City& GetCity() const { return *m_city; }
    // `vehicle`: the vehicle's place in the generated fleet, from 0.
    State At(uint32_t vehicle, uint32_t seconds) const;
    // How long each stop of the vehicle lasts, in seconds (0 for one that has no fix and never moves).
    uint32_t StopSeconds(uint32_t vehicle) const { return HasNoFix(vehicle) ? 0 : Make(vehicle).parkSeconds; }
    // Vehicles of these numbers have no fix: one in sixteen, the first of them number 5.
    static bool HasNoFix(uint32_t vehicle) { return vehicle % 16 == 5; }

private:
    static const size_t kMostCorners = 7;
    struct Route {
        size_t corners;
        double east[kMostCorners], north[kMostCorners];  // metres from the route's centre
        double start[kMostCorners];                      // metres along the loop where each leg starts
        double length;                                   // metres round the loop
        double latitude, longitude;                      // the route's centre
        double metresPerSpeedUnit;                       // metres driven per second
        uint32_t nSpeed;                                 // tenths of km/h
        uint32_t driveSeconds, parkSeconds, phase;
        bool bIdleParked;  // the engine stays on while parked
        uint32_t nMileage;
    };
    Route Make(uint32_t vehicle) const;

    const City* m_city;
    uint32_t m_nSeed;
};
